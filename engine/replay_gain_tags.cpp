/*
 * Writes loudness figures as gain and peak tags in the form each output format uses. The AddGainTo
 * functions only change a tag in memory and leave saving to their caller; WriteAlbumGainTags
 * reopens the finished file through the run's kept descriptor, picks the function by output format
 * and saves. Track and album values have different names, so they stand side by side, and writing
 * one again replaces its earlier value. Opus gets a fixed-point number, the other formats the
 * texts of TextsOf.
 */
#include "engine/replay_gain_tags.h"

#include "engine/formats/format_table.h"
#include "engine/formats/wma/asf_file_size.h"
#include "engine/output_file.h"
#include "engine/tag_text.h"

#include <algorithm>
#include <cmath>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace {

// Opus R128 gains are relative to this loudness, in LUFS; the text tags take their gain from
// ReplayGainOf instead.
constexpr double kR128Reference = -23.0;

struct GainTexts {
    QString gainName;
    QString peakName;
    QString gain;
    QString peak;
};

// For the track scope, a gain of -6.5 and a peak of 0.98 give REPLAYGAIN_TRACK_GAIN "-6.50 dB" and
// REPLAYGAIN_TRACK_PEAK "0.980000". QString::asprintf ignores the user's locale, so the decimal
// separator stays a point.
GainTexts TextsOf(GainScope scope, const LoudnessFigures& figures) {
    const QString which = scope == GainScope::Track ? QStringLiteral("TRACK") : QStringLiteral("ALBUM");
    return {QStringLiteral("REPLAYGAIN_%1_GAIN").arg(which), QStringLiteral("REPLAYGAIN_%1_PEAK").arg(which),
            QString::asprintf("%.2f dB", ReplayGainOf(figures)), QString::asprintf("%.6f", figures.truePeak)};
}

TagLib::String Latin1(const QString& text) {
    return TagLib::String(text.toLatin1().constData(), TagLib::String::Latin1);
}

// Expects an upper-case description, as TextsOf makes them: existing ones are upper-cased before
// the comparison, so "replaygain_track_gain" is found and removed too.
void SetTxxx(TagLib::ID3v2::Tag& tag, const QString& description, const QString& value) {
    const TagLib::String name = Latin1(description);
    // One frame per description: an earlier one of any case goes.
    const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
    // Walks a copy of the list, because removeFrame changes the tag's own list during the loop.
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        // removeFrame also deletes the frame, so neither pointer may be used after it.
        if (text && text->description().upper() == name)
            tag.removeFrame(frame);
    }
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(name);
    frame->setText(Latin1(value));
    tag.addFrame(frame); // the tag owns the frame from here
}

// Unlike SetTxxx, this matches the name exactly, including its case.
void SetAsfAttribute(TagLib::ASF::Tag& tag, const QString& name, const QString& value) {
    const TagLib::String key = Latin1(name);
    tag.removeItem(key);
    tag.setAttribute(key, TagLib::ASF::Attribute(Latin1(value)));
}

// Opens the file as `File`, lets `add` fill its tag and saves it; false when any step fails.
template <typename File, typename Add> bool AddToTagAndSave(const QByteArray& path, Add add) {
    // The false skips reading the audio properties, which tagging does not need.
    File file(path.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    add(*file.tag());
    return file.save();
}

} // namespace

// Gives nothing both when the run has no loudness meter and when the meter has no valid
// measurement, so unmeasured figures cannot pass for a real gain.
std::optional<LoudnessFigures> TrackLoudnessOf(const TaskRun& run) {
    if (!run.loudness)
        return std::nullopt;
    const LoudnessFigures figures = run.loudness->figures();
    if (!figures.measured)
        return std::nullopt;
    return figures;
}

void AddGainToXiph(TagLib::Ogg::XiphComment& comment, GainScope scope, const LoudnessFigures& figures,
                   bool opus) {
    if (opus) {
        // Signed 16-bit fixed point with 8 fraction bits, so one dB is 256. An integrated loudness
        // of -14 gives (-23 + 14) * 256 = -2304. Near silence at -160 would give 35072, which the
        // clamp below holds at 32767.
        const long q78 = std::lround((kR128Reference - figures.integrated) * 256.0);
        const char* name = scope == GainScope::Track ? "R128_TRACK_GAIN" : "R128_ALBUM_GAIN";
        comment.addField(name, TagLib::String::number(int(std::clamp<long>(q78, -32768, 32767))), true);
        // Opus gets no peak tag; the gain is its only field here.
        return;
    }
    const GainTexts texts = TextsOf(scope, figures);
    comment.addField(Latin1(texts.gainName), Latin1(texts.gain), true);
    comment.addField(Latin1(texts.peakName), Latin1(texts.peak), true);
}

void AddGainToId3v2(TagLib::ID3v2::Tag& tag, GainScope scope, const LoudnessFigures& figures) {
    const GainTexts texts = TextsOf(scope, figures);
    SetTxxx(tag, texts.gainName, texts.gain);
    SetTxxx(tag, texts.peakName, texts.peak);
}

// The true makes addValue replace an item of the same name instead of appending a second value.
void AddGainToApe(TagLib::APE::Tag& tag, GainScope scope, const LoudnessFigures& figures) {
    const GainTexts texts = TextsOf(scope, figures);
    tag.addValue(Latin1(texts.gainName), Latin1(texts.gain), true);
    tag.addValue(Latin1(texts.peakName), Latin1(texts.peak), true);
}

void AddGainToAsf(TagLib::ASF::Tag& tag, GainScope scope, const LoudnessFigures& figures) {
    const GainTexts texts = TextsOf(scope, figures);
    SetAsfAttribute(tag, texts.gainName, texts.gain);
    SetAsfAttribute(tag, texts.peakName, texts.peak);
}

// Lower-cases the names from TextsOf behind the freeform prefix, so REPLAYGAIN_ALBUM_GAIN ends in
// replaygain_album_gain here.
void AddGainToMp4(TagLib::MP4::Tag& tag, GainScope scope, const LoudnessFigures& figures) {
    const GainTexts texts = TextsOf(scope, figures);
    const auto set = [&tag](const QString& name, const QString& value) {
        tag.setItem(Latin1(QStringLiteral("----:com.apple.iTunes:") + name.toLower()),
                    TagLib::MP4::Item(TagLib::StringList(Latin1(value))));
    };
    set(texts.gainName, texts.gain);
    set(texts.peakName, texts.peak);
}

// Must run while the run still keeps its descriptor: after ReleaseCreatedOutput the path is empty
// and the result is false. Otherwise false means that the file did not open as its format or could
// not be saved.
bool WriteAlbumGainTags(const TaskRun& run, const LoudnessFigures& album) {
    const QByteArray path = CreatedOutputPath(run);
    if (path.isEmpty())
        return false;
    const auto scope = GainScope::Album;
    switch (run.task.outputFormat) {
    case AudioFormat::Mp3: {
        TagLib::MPEG::File file(path.constData(), false);
        if (!file.isValid())
            return false;
        // Into the kinds the track's writer wrote, and no other.
        int kinds = 0;
        // ID3v1 has no field for gain, so its bit only has the tag saved again as it was read.
        if (file.hasID3v1Tag())
            kinds |= TagLib::MPEG::File::ID3v1;
        if (file.hasID3v2Tag()) {
            AddGainToId3v2(*file.ID3v2Tag(), scope, album);
            kinds |= TagLib::MPEG::File::ID3v2;
        }
        if (file.hasAPETag()) {
            AddGainToApe(*file.APETag(), scope, album);
            kinds |= TagLib::MPEG::File::APE;
        }
        // With no tag of any kind there is nothing to save, which counts as success. StripNone
        // leaves kinds outside the mask in the file, and DoNotDuplicate keeps TagLib from copying
        // fields between ID3v1 and ID3v2.
        return kinds == 0 ||
               file.save(kinds, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
    }
    case AudioFormat::Ogg:
        return AddToTagAndSave<TagLib::Ogg::Vorbis::File>(
            path, [&](TagLib::Ogg::XiphComment& tag) { AddGainToXiph(tag, scope, album, false); });
    case AudioFormat::Opus:
        return AddToTagAndSave<TagLib::Ogg::Opus::File>(
            path, [&](TagLib::Ogg::XiphComment& tag) { AddGainToXiph(tag, scope, album, true); });
    // Does not use AddToTagAndSave, because tag() of a FLAC file returns the general tag type, not
    // the Xiph comment that AddGainToXiph needs.
    case AudioFormat::Flac: {
        TagLib::FLAC::File file(path.constData(), false);
        if (!file.isValid())
            return false;
        // The true creates the comment when the file has none, so the pointer can be dereferenced.
        AddGainToXiph(*file.xiphComment(true), scope, album, false);
        return file.save();
    }
    case AudioFormat::Aac:
    case AudioFormat::Alac:
        return AddToTagAndSave<TagLib::MP4::File>(
            path, [&](TagLib::MP4::Tag& tag) { AddGainToMp4(tag, scope, album); });
    case AudioFormat::Wma: {
        const bool saved = AddToTagAndSave<TagLib::ASF::File>(
            path, [&](TagLib::ASF::Tag& tag) { AddGainToAsf(tag, scope, album); });
        if (!saved)
            return false;
        // Has to follow the save, which can change the file's length.
        DeclareAsfFileSize(path); // as after the track's tags
        return true;
    }
    default:
        return true; // WAV outputs carry no tags of ours
    }
}
