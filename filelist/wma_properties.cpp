// WMA stream properties through the reading instance of the WMA component, the rate shown and the ASF
// attributes through TagLib.
#include "engine/ansi_path.h"
#include "engine/audio_format.h"
#include "filelist/asf_header_check.h"
#include "filelist/media_read.h"
#include "filelist/tag_field_readers.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

namespace {

uint32_t Positive(int32_t value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

// Stops at the first failing call; the entry keeps what was read before it.
bool ReadComponentProperties(wmafile::IWmaFile2& wma, MediaRead& read) {
    MediaEntry& entry = read.entry;
    if (wma.OpenRead(ToComponentText(read.path).c_str()) != wmafile::kOk)
        return false;
    int32_t channels = 0;
    if (wma.GetChannels(&channels) != wmafile::kOk)
        return false;
    entry.channels = Positive(channels);
    int32_t rate = 0;
    if (wma.GetSampleRate(&rate) != wmafile::kOk)
        return false;
    entry.sampleRate = Positive(rate);
    int32_t frames = 0;
    if (wma.GetLengthFrames(&frames) != wmafile::kOk)
        return false;
    entry.totalSamples = int64_t(entry.channels) * int64_t(Positive(frames));
    int32_t milliseconds = 0;
    if (wma.GetDurationMs(&milliseconds) != wmafile::kOk)
        return false;
    entry.duration = double(Positive(milliseconds)) / 1000.0;
    return wma.Close() == wmafile::kOk;
}

void ReadTags(MediaRead& read) {
    if (!AsfHeaderIsPlausible(read.path))
        return;
    TagLib::ASF::File file(ToAnsi(read.path).constData(), true, TagLib::AudioProperties::Average);
    if (!file.isValid())
        return;
    // The Frequency cell shows what TagLib reads from the header, as the tag library sees the file.
    if (const TagLib::AudioProperties* properties = file.audioProperties())
        read.row.setCellText(ColumnFrequency, FrequencyText(Positive(properties->sampleRate())));
    const TagLib::ASF::Tag* tag = file.tag();
    if (!tag || tag->isEmpty())
        return;
    read.row.setCellText(ColumnTag, QStringLiteral("WMA"));
    ReadWmaAttributes(*tag, read.entry, read.row);
    read.entry.tagTypes |= TagKind::Asf;
}

} // namespace

void ReadWmaProperties(MediaRead& read) {
    // Without a component the values stay 0 and the file is unreadable.
    const WmaInstance& wma = read.handles.wmaReader;
    if (!wma)
        return;
    if (!ReadComponentProperties(*wma, read)) {
        // The instance is shared with the WMA decoder, which must find it closed.
        int16_t open = wmafile::kFalse;
        if (wma->IsOpen(&open) == wmafile::kOk && open != wmafile::kFalse)
            wma->Close();
        return;
    }
    ReadTags(read);
}
