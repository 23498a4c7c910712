#include "engine/loudness/replay_gain_tags.h"

#include "engine/formats/format_table.h"
#include "engine/pipeline/output_file.h"
#include "engine/tags/tag_text.h"

#include <algorithm>
#include <cmath>
#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

namespace {

constexpr double kR128Reference = -23.0;

struct GainTexts {
    QString gainName;
    QString peakName;
    QString gain;
    QString peak;
};

GainTexts TextsOf(GainScope scope, const LoudnessFigures& figures) {
    const QString which = scope == GainScope::Track ? QStringLiteral("TRACK") : QStringLiteral("ALBUM");
    return {QStringLiteral("REPLAYGAIN_%1_GAIN").arg(which), QStringLiteral("REPLAYGAIN_%1_PEAK").arg(which),
            QString::asprintf("%.2f dB", ReplayGainOf(figures)), QString::asprintf("%.6f", figures.truePeak)};
}

TagLib::String Latin1(const QString& text) {
    return TagLib::String(text.toLatin1().constData(), TagLib::String::Latin1);
}

void SetTxxx(TagLib::ID3v2::Tag& tag, const QString& description, const QString& value) {
    const TagLib::String name = Latin1(description);
    // One frame per description: an earlier one of any case goes.
    const TagLib::ID3v2::FrameList frames = tag.frameList("TXXX");
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (text && text->description().upper() == name)
            tag.removeFrame(frame);
    }
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::Latin1);
    frame->setDescription(name);
    frame->setText(Latin1(value));
    tag.addFrame(frame); // the tag owns the frame from here
}

void SetAsfAttribute(TagLib::ASF::Tag& tag, const QString& name, const QString& value) {
    const TagLib::String key = Latin1(name);
    tag.removeItem(key);
    tag.setAttribute(key, TagLib::ASF::Attribute(Latin1(value)));
}

} // namespace

std::optional<LoudnessFigures> TrackLoudnessOf(const TaskRun& run) {
    // A task that stopped (its output could not be written, or the batch was cancelled) measured part of
    // its source at most, which is no gain; and its encoder writes the tags while the decoder may still
    // feed the meter, so reading it then would race. Once the decoder has ended, its last addition is
    // visible here.
    if (!run.loudness || !run.isRunning() || run.task.decoderRunning != 0)
        return std::nullopt;
    const LoudnessFigures figures = run.loudness->figures();
    if (!figures.measured)
        return std::nullopt;
    return figures;
}

void AddGainToXiph(TagLib::Ogg::XiphComment& comment, GainScope scope, const LoudnessFigures& figures,
                   bool opus) {
    if (opus) {
        const long q78 = std::lround((kR128Reference - figures.integrated) * 256.0);
        const char* name = scope == GainScope::Track ? "R128_TRACK_GAIN" : "R128_ALBUM_GAIN";
        comment.addField(name, TagLib::String::number(int(std::clamp<long>(q78, -32768, 32767))), true);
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

void AddGainToMp4(TagLib::MP4::Tag& tag, GainScope scope, const LoudnessFigures& figures) {
    const GainTexts texts = TextsOf(scope, figures);
    const auto set = [&tag](const QString& name, const QString& value) {
        tag.setItem(Latin1(QStringLiteral("----:com.apple.iTunes:") + name.toLower()),
                    TagLib::MP4::Item(TagLib::StringList(Latin1(value))));
    };
    set(texts.gainName, texts.gain);
    set(texts.peakName, texts.peak);
}

bool WriteAlbumGainTags(const TaskRun& run, const LoudnessFigures& album) {
    const QByteArray path = CreatedOutputPath(run);
    if (path.isEmpty())
        return false;
    const AudioFormatEntry* format = FindAudioFormat(run.task.outputFormat);
    // A format whose outputs carry no tags of ours has nothing to add the gain to.
    return !format || !format->writeAlbumGain || format->writeAlbumGain(path, album);
}
