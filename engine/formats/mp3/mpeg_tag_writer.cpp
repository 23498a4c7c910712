// Tags of MP3 outputs: ID3v1, ID3v2 and APE, chosen after the tag kinds of the source.
#include "engine/formats/mp3/mp3_format.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/tag_fields.h"
#include "engine/tags/tag_text.h"
#include "engine/windows1252.h"

#include <algorithm>
#include <climits>
#include <string>
#include <taglib/apetag.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

namespace {

bool HasAnyText(const CConversionTask& task) {
    for (int field = 0; field < kTagFieldCount; ++field) {
        if (!TaskTagText(task, TagField(field)).isEmpty())
            return true;
    }
    return false;
}

// The kinds an MP3 output receives: the MP3 kinds the source carried; a source with tags of another
// format (WMA attributes, Vorbis comments, or a kind not yet known) gets the two ID3 kinds that every
// player reads, and so do texts that come from no tag of the file (a cue sheet's, for a track of an
// untagged image).
TagType MpegTagTypesFor(const CConversionTask& task) {
    const TagType source = task.sourceTagTypes;
    if (source == 0 && HasAnyText(task))
        return TagKind::Id3v1 | TagKind::Id3v2;
    TagType kinds = 0;
    if (source & TagKind::Id3v1)
        kinds |= TagKind::Id3v1;
    if (source & TagKind::Id3v2)
        kinds |= TagKind::Id3v2;
    if (source & TagKind::Ape)
        kinds |= TagKind::Ape;
    if (source & 0x78)
        kinds |= TagKind::Id3v1 | TagKind::Id3v2;
    return kinds;
}

// The number at the start of a text, read as C's atoi reads it: leading white space, an optional sign,
// digits up to the first other character, 0 when there is no digit. It saturates instead of
// overflowing.
long long LeadingInteger(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return negative ? -value : value;
}

// ID3v1 fields hold 8-bit text. TagLib stores a Latin-1 string byte for byte, so the Windows-1252 bytes
// are handed over as Latin-1 characters and reach the file unchanged.
TagLib::String Id3v1Text(const QString& text) {
    const QByteArray bytes = ToWindows1252(text);
    return TagLib::String(std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                          TagLib::String::Latin1);
}

// ID3v1 has no "none" for negative numbers; 0 is what TagLib writes for a missing track or year.
unsigned int Id3v1Number(const QString& text) {
    const long long value = LeadingInteger(text);
    return value > 0 ? static_cast<unsigned int>(value) : 0u;
}

// Only texts the source had are written; an empty one leaves what the file's ID3v1 tag already holds.
// Several artists share the one field; the genre is a number in ID3v1, which a joined text cannot name,
// so it takes the first genre.
void FillId3v1(TagLib::ID3v1::Tag& tag, const CConversionTask& task, const CarriedTags& carried) {
    if (!task.artist.isEmpty())
        tag.setArtist(Id3v1Text(SingleFieldText(carried.artists, task.artist)));
    if (!task.album.isEmpty())
        tag.setAlbum(Id3v1Text(task.album));
    if (!task.title.isEmpty())
        tag.setTitle(Id3v1Text(task.title));
    if (!task.genre.isEmpty())
        tag.setGenre(Id3v1Text(carried.genres.isEmpty() ? task.genre : carried.genres.front()));
    if (!task.comment.isEmpty())
        tag.setComment(Id3v1Text(task.comment));
    if (!task.track.isEmpty())
        tag.setTrack(Id3v1Number(task.track.section(u'/', 0, 0)));
    if (!task.year.isEmpty())
        tag.setYear(Id3v1Number(task.year));
}

// An empty text leaves no frame.
void SetTextFrame(TagLib::ID3v2::Tag& tag, const char* id, const QString& text) {
    SetId3v2Text(tag, id, text.isEmpty() ? QStringList() : QStringList{text});
}

void FillId3v2(TagLib::ID3v2::Tag& tag, const CConversionTask& task) {
    SetTextFrame(tag, "TPE1", task.artist);
    SetTextFrame(tag, "TPE2", task.albumArtist);
    SetTextFrame(tag, "TALB", task.album);
    SetTextFrame(tag, "TRCK", task.track);
    SetTextFrame(tag, "TIT2", task.title);
    SetTextFrame(tag, "TCON", task.genre);
    SetTextFrame(tag, "TDRC", task.year);
    // The comment setter decides which comment frame takes the text; the encoding is made UTF-16 for
    // the same reason as the text frames.
    tag.setComment(ToTagString(task.comment));
    for (TagLib::ID3v2::Frame* frame : tag.frameList("COMM")) {
        if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame))
            comment->setTextEncoding(TagLib::String::UTF16);
    }
    SetTextFrame(tag, "TENC", EncoderText());
}

void FillApe(TagLib::APE::Tag& tag, const CConversionTask& task) {
    const auto add = [&tag](const char* key, const QString& text) {
        tag.addValue(key, ToTagString(text), true);
    };
    for (int field = 0; field < kTagFieldCount; ++field)
        add(TextTagKeysOf(TagField(field)).ape[0], TaskTagText(task, TagField(field)));
    add(kEncodedByKey, EncoderText());
}

// ID3v2.3 has no separator between the values of a text frame: its readers (and Windows) take
// "A/B" for two artists. TagLib writes the 2.4 separator in either version, so the values are joined
// here; the rest of the downgrade (TDRC to TYER and TDAT, UTF-8 to UTF-16) is TagLib's save.
void JoinValuesForId3v23(TagLib::ID3v2::Tag& tag) {
    const TagLib::String separator("/");
    for (TagLib::ID3v2::Frame* frame : tag.frameList()) {
        if (auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame)) {
            TagLib::StringList values = user->fieldList();
            if (values.size() > 2) {
                values.erase(values.begin()); // the description
                user->setText(values.toString(separator));
            }
        } else if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame)) {
            if (text->fieldList().size() > 1)
                text->setText(text->fieldList().toString(separator));
        }
    }
}

} // namespace

int WriteMpegTags(TaskRun& run) {
    CConversionTask& task = run.task;
    task.tagTypesToWrite = MpegTagTypesFor(task);
    const CarriedTags carried = ReadCarriedTags(task);
    // A source whose only tag is its cover (a FLAC picture block and no comment) still hands it over, in
    // the kind that holds pictures and that every player reads.
    const auto loudness = TrackLoudnessOf(run);
    if (task.tagTypesToWrite == 0 && (carried.cover || loudness))
        task.tagTypesToWrite = TagKind::Id3v2;

    const QByteArray path = TagFilePath(run);
    if (path.isEmpty()) {
        PostTagWriteFailure(run);
        return 0;
    }
    // Audio properties are not read: only the tags are touched.
    TagLib::MPEG::File file(path.constData(), false, TagLib::AudioProperties::Average);
    if (!file.isValid()) {
        PostTagWriteFailure(run);
        return 0;
    }

    int mask = 0;
    if (task.tagTypesToWrite & TagKind::Id3v1) {
        FillId3v1(*file.ID3v1Tag(true), task, carried);
        mask |= TagLib::MPEG::File::ID3v1;
    }
    if (task.tagTypesToWrite & TagKind::Id3v2) {
        FillId3v2(*file.ID3v2Tag(true), task);
        AddCarriedToId3v2(*file.ID3v2Tag(), carried, task);
        if (loudness)
            AddGainToId3v2(*file.ID3v2Tag(), GainScope::Track, *loudness);
        mask |= TagLib::MPEG::File::ID3v2;
    }
    if (task.tagTypesToWrite & TagKind::Ape) {
        FillApe(*file.APETag(true), task);
        AddCarriedToApe(*file.APETag(), carried, task);
        if (loudness)
            AddGainToApe(*file.APETag(), GainScope::Track, *loudness);
        mask |= TagLib::MPEG::File::APE;
    }

    const bool id3v23 = run.control->settings.mp3Id3Version == 3;
    if (id3v23 && (mask & TagLib::MPEG::File::ID3v2))
        JoinValuesForId3v23(*file.ID3v2Tag());

    // Kinds outside the mask are stripped, so a source without tags gives an output without tags.
    // Each kind was filled from the task; copying one into the other would only add stale values.
    if (!file.save(mask, TagLib::File::StripOthers, id3v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate)) {
        PostTagWriteFailure(run);
        return 0;
    }
    return 1;
}
