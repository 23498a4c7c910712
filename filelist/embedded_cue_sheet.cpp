/*
 * Looks inside a FLAC, APE or WavPack file for a cue sheet and turns it into tracks of that one
 * file. FindEmbeddedCueSheet picks the reader, FindInFlac or FindInApeTag; both gather the file's
 * text tags under upper-case names, so that TakeTaggedTrackTitles can fill missing titles once the
 * tracks exist. A non-empty `source` means a sheet was found, even one that cannot be used, whose
 * reason is then in its `error`. Binding to the file comes last, because it counts the FILE names
 * left by parsing before it overwrites them.
 */
#include "filelist/embedded_cue_sheet.h"

#include "engine/ansi_path.h"
#include "engine/audio_format.h"

#include <FLAC/metadata.h>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/wavpackfile.h>

namespace {

// A sheet is a page of text, as a .cue beside the file is; a larger one is no sheet.
constexpr qsizetype kLargestSheet = 1 << 20;

QString FromTagText(const TagLib::String& text) {
    // `true` asks TagLib for UTF-8, the encoding fromStdString decodes.
    return QString::fromStdString(text.to8Bit(true));
}

// libFLAC's objects come from C and must go back to its own delete functions; these deleters do so
// on every return path.
struct IteratorDeleter {
    void operator()(FLAC__Metadata_SimpleIterator* iterator) const {
        FLAC__metadata_simple_iterator_delete(iterator);
    }
};
struct BlockDeleter {
    void operator()(FLAC__StreamMetadata* block) const { FLAC__metadata_object_delete(block); }
};
using FlacBlock = std::unique_ptr<FLAC__StreamMetadata, BlockDeleter>;

// The tracks of a CUESHEET block, at its sample positions. The last track is the lead-out, where the
// disc ends, and no track of its own; a data track holds no audio.
CueSheet SheetOfCueSheetBlock(const FLAC__StreamMetadata_CueSheet& block) {
    CueSheet sheet;
    // Adding 1 on the left keeps an empty block harmless: with 0 tracks, `num_tracks - 1` would
    // wrap around to a huge unsigned number.
    for (uint32_t index = 0; index + 1 < block.num_tracks; ++index) {
        const FLAC__StreamMetadata_CueSheet_Track& track = block.tracks[index];
        if (track.type != 0)
            continue;
        CueSheetTrack listed;
        // Numbers count the listed tracks, so a skipped data track leaves no gap: audio, data,
        // audio become 1 and 2. The tagged titles are looked up by this number.
        listed.number = int(sheet.tracks.size()) + 1;
        for (uint32_t point = 0; point < track.num_indices; ++point) {
            const FLAC__StreamMetadata_CueSheet_Index& at = track.indices[point];
            // Positions past any real stream would overflow once added up: the sheet is damaged.
            if (track.offset > (uint64_t(1) << 50) || at.offset > (uint64_t(1) << 50))
                continue;
            // An index's offset is relative to its track: a track at 441000 with index 01 at 88200
            // starts at 529200. With both parts at most 2^50, the sum fits in int64_t.
            const int64_t sample = int64_t(track.offset + at.offset);
            if (at.number == 0)
                listed.index00Sample = sample;
            else if (at.number == 1)
                listed.index01Sample = sample;
        }
        sheet.tracks.push_back(std::move(listed));
    }
    if (sheet.tracks.empty())
        sheet.error = QStringLiteral("Cue Error: The cue sheet names no tracks");
    return sheet;
}

// The block's positions with the comment's texts, when the comment's sheet has the same tracks.
void TakeSheetTexts(CueSheet& sheet, const CueSheet& texts) {
    // Texts are paired with positions by place in the list, so differing counts could put titles
    // on the wrong tracks; the block's sheet then stays as it is, without texts.
    if (!texts.error.isEmpty() || texts.tracks.size() != sheet.tracks.size())
        return;
    // The positions must be taken out first, as the next assignment replaces the whole sheet,
    // tracks included.
    const std::vector<CueSheetTrack> positions = std::move(sheet.tracks);
    sheet = texts;
    // The block's positions are all in this one file, whatever FILE lines the comment's sheet has.
    for (size_t index = 0; index < positions.size(); ++index) {
        // A leftover FILE name could make BindSheetToFile refuse the sheet for naming several
        // files.
        sheet.tracks[index].file.clear();
        sheet.tracks[index].index00Sample = positions[index].index00Sample;
        sheet.tracks[index].index01Sample = positions[index].index01Sample;
    }
}

EmbeddedCueSheet FindInFlac(const QString& path) {
    EmbeddedCueSheet found;
    std::unique_ptr<FLAC__Metadata_SimpleIterator, IteratorDeleter> iterator(
        FLAC__metadata_simple_iterator_new());
    // Opened read-only. On failure `source` stays empty, which callers see as a file without a
    // sheet.
    if (!iterator ||
        !FLAC__metadata_simple_iterator_init(iterator.get(), ToAnsi(path).constData(), true, false))
        return found;
    FlacBlock cueSheet;
    FlacBlock comments;
    // The iterator already stands on the first block after init, hence the test at the end. The
    // first block of each kind that can be read is kept.
    do {
        const FLAC__MetadataType type = FLAC__metadata_simple_iterator_get_block_type(iterator.get());
        if (type == FLAC__METADATA_TYPE_CUESHEET && !cueSheet)
            cueSheet.reset(FLAC__metadata_simple_iterator_get_block(iterator.get()));
        else if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !comments)
            comments.reset(FLAC__metadata_simple_iterator_get_block(iterator.get()));
    } while (FLAC__metadata_simple_iterator_next(iterator.get()));

    QHash<QString, QString> tags;
    std::optional<CueSheet> commentSheet;
    if (comments) {
        const FLAC__StreamMetadata_VorbisComment& vorbis = comments->data.vorbis_comment;
        for (uint32_t index = 0; index < vorbis.num_comments; ++index) {
            const FLAC__StreamMetadata_VorbisComment_Entry& entry = vorbis.comments[index];
            const QByteArrayView field(reinterpret_cast<const char*>(entry.entry), qsizetype(entry.length));
            const qsizetype equals = field.indexOf('=');
            // Skips a field without '=' (-1) and one with an empty name (0).
            if (equals <= 0)
                continue;
            const QString name = QString::fromLatin1(field.first(equals)).toUpper();
            const QByteArrayView value = field.sliced(equals + 1);
            if (name == u"CUESHEET") {
                if (commentSheet)
                    continue;
                if (value.size() > kLargestSheet) {
                    // The oversized sheet still fills `commentSheet`, so later CUESHEET fields are
                    // ignored and its error is reported, unless a CUESHEET block takes its place.
                    commentSheet.emplace();
                    commentSheet->error = QStringLiteral("Cue Error: The cue sheet cannot be read");
                } else {
                    commentSheet = ParseCueSheet(value);
                }
            } else if (!tags.contains(name)) {
                // When a tag name is repeated, its first value stays.
                tags.insert(name, QString::fromUtf8(value));
            }
        }
    }
    if (cueSheet) {
        found.source = QStringLiteral("CUESHEET block");
        found.sheet = SheetOfCueSheetBlock(cueSheet->data.cue_sheet);
        if (commentSheet)
            TakeSheetTexts(found.sheet, *commentSheet);
    } else if (commentSheet) {
        found.source = QStringLiteral("CUESHEET Vorbis comment");
        found.sheet = std::move(*commentSheet);
    }
    TakeTaggedTrackTitles(found.sheet, tags);
    return found;
}

// The Cuesheet item of an APE tag, and the tag's other texts for the tracks' titles.
EmbeddedCueSheet FindInApeTag(const TagLib::APE::Tag* tag) {
    EmbeddedCueSheet found;
    if (!tag)
        return found;
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    QHash<QString, QString> tags;
    for (const auto& [key, item] : items) {
        // An item may hold several values; they are joined by line breaks into one text.
        if (item.type() == TagLib::APE::Item::Text)
            tags.insert(FromTagText(key).toUpper(), FromTagText(item.values().toString("\n")));
    }
    // TagLib keeps an APE tag's keys in upper case; the one ripper's "Cuesheet" is "CUESHEET" here.
    const auto sheet = items.find("CUESHEET");
    if (sheet == items.end())
        return found;
    found.source = QStringLiteral("Cuesheet APE tag");
    // ParseCueSheet takes bytes, so a text item is turned back into UTF-8; a binary item goes in
    // raw and CueSheetText works out its encoding.
    const TagLib::ByteVector bytes = sheet->second.type() == TagLib::APE::Item::Text
                                         ? sheet->second.values().toString("\n").data(TagLib::String::UTF8)
                                         : sheet->second.binaryData();
    if (qsizetype(bytes.size()) > kLargestSheet)
        found.sheet.error = QStringLiteral("Cue Error: The cue sheet cannot be read");
    else
        found.sheet = ParseCueSheet(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    TakeTaggedTrackTitles(found.sheet, tags);
    return found;
}

} // namespace

void TakeTaggedTrackTitles(CueSheet& sheet, const QHash<QString, QString>& tags) {
    for (CueSheetTrack& track : sheet.tracks) {
        // A title from the sheet itself wins over a tagged one.
        if (!track.title.isEmpty())
            continue;
        // foobar2000 writes a track's own fields as CUE_TRACK01_TITLE; other taggers TITLE[1].
        for (const QString& name : {QStringLiteral("CUE_TRACK%1_TITLE").arg(track.number, 2, 10, QChar(u'0')),
                                    QStringLiteral("TITLE[%1]").arg(track.number)}) {
            const QString title = tags.value(name).trimmed();
            if (!title.isEmpty()) {
                track.title = title;
                break;
            }
        }
    }
}

void BindSheetToFile(CueSheet& sheet, const QString& fileName) {
    // An earlier error is kept, as it tells why there are no tracks.
    if (!sheet.error.isEmpty())
        return;
    if (CueSheetFiles(sheet).size() > 1) {
        // The tracks stay in the sheet beside the error, so `error` has to be checked before they
        // are used.
        sheet.error = QStringLiteral("Cue Error: The cue sheet names more than one file");
        return;
    }
    for (CueSheetTrack& track : sheet.tracks)
        track.file = fileName;
}

EmbeddedCueSheet FindEmbeddedCueSheet(const QString& path, int32_t format) {
    EmbeddedCueSheet found;
    const QString extension = QFileInfo(path).suffix().toLower();
    // FLAC is chosen by format code, the APE tag by file extension.
    if (format == AudioFormat::Flac) {
        found = FindInFlac(path);
    } else if (extension == u"ape" || extension == u"wv") {
        const QByteArray name = ToAnsi(path);
        if (extension == u"ape") {
            // `false` skips reading the audio properties, which are not needed here. The tag
            // belongs to `file`, so FindInApeTag returns copies that outlive it.
            TagLib::APE::File file(name.constData(), false);
            if (file.isValid())
                found = FindInApeTag(file.APETag(false));
        } else {
            TagLib::WavPack::File file(name.constData(), false);
            if (file.isValid())
                found = FindInApeTag(file.APETag(false));
        }
    }
    // Without a source there is no sheet to bind, and the empty result goes back unchanged.
    if (!found.source.isEmpty())
        BindSheetToFile(found.sheet, QFileInfo(path).fileName());
    return found;
}
