// The WMA properties reader: the stream through the reading instance of the WMA component, the rate shown and
// the ASF attributes through TagLib.
#include "engine/ansi_path.h"
#include "engine/formats/wma/asf_header_check.h"
#include "engine/formats/wma/wma_format.h"
#include "engine/formats/wma/wma_resources.h"
#include "engine/tags/tag_fields.h"

#include <taglib/asffile.h>
#include <taglib/asftag.h>

namespace {

uint32_t Positive(int32_t value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

// The text of the first value. Numbers are given as decimal text, since some writers store the track
// number or the year as a number rather than as text.
QString AsfAttribute(const TagLib::ASF::Tag& tag, const char* name) {
    const TagLib::ASF::AttributeListMap& attributes = tag.attributeListMap();
    const auto found = attributes.find(TagLib::String(name));
    if (found == attributes.end() || found->second.isEmpty())
        return {};
    const TagLib::ASF::Attribute& value = found->second.front();
    switch (value.type()) {
    case TagLib::ASF::Attribute::UnicodeType:
        return TagTextToWide(value.toString());
    case TagLib::ASF::Attribute::DWordType:
        return QString::number(value.toUInt());
    case TagLib::ASF::Attribute::QWordType:
        return QString::number(value.toULongLong());
    case TagLib::ASF::Attribute::WordType:
        return QString::number(value.toUShort());
    default:
        return {};
    }
}

void ReadWmaAttributes(const TagLib::ASF::Tag& tag, TagTexts& texts) {
    const auto attribute = [&tag](const char* name) { return AsfAttribute(tag, name); };
    FillEmptyTexts(texts, [&](TagField field) -> QString {
        switch (field) {
        case TagArtist:
            return TagTextToWide(tag.artist());
        case TagAlbumArtist:
            return attribute("WM/AlbumArtist");
        case TagAlbum:
            return TagTextToWide(tag.album());
        case TagTrack: {
            // Writers store 0 for "no track"; it is no track number to show or sort by.
            const QString track = FirstOf({"WM/TrackNumber", "WM/Track"}, attribute);
            return track == u"0" || track == u"0/0" ? QString() : track;
        }
        case TagTitle:
            return TagTextToWide(tag.title());
        case TagGenre:
            return TagTextToWide(tag.genre());
        case TagDate: {
            const QString year = attribute("WM/Year");
            return year == u"0" ? QString() : year;
        }
        case TagComment:
            return TagTextToWide(tag.comment());
        default:
            return {};
        }
    });
}

// Stops at the first failing call; the record keeps what was read before it.
bool ReadComponentProperties(wmafile::IWmaFile2& wma, MediaProperties& read, const QString& path) {
    if (wma.OpenRead(ToComponentText(path).c_str()) != wmafile::kOk)
        return false;
    int32_t channels = 0;
    if (wma.GetChannels(&channels) != wmafile::kOk)
        return false;
    int32_t rate = 0;
    if (wma.GetSampleRate(&rate) != wmafile::kOk)
        return false;
    int32_t frames = 0;
    if (wma.GetLengthFrames(&frames) != wmafile::kOk)
        return false;
    if (!read.takeStream(channels, rate, Positive(frames)))
        return false;
    // Until the header says Windows Media Audio Lossless (ReadTags looks), a WMA stream is a lossy one.
    read.lossy = true;
    // The duration shown is the component's own, not the frames'.
    read.duration = 0;
    int32_t milliseconds = 0;
    if (wma.GetDurationMs(&milliseconds) != wmafile::kOk)
        return false;
    read.duration = double(Positive(milliseconds)) / 1000.0;
    return wma.Close() == wmafile::kOk;
}

void ReadTags(MediaProperties& read, const QString& path) {
    if (!AsfHeaderIsPlausible(path))
        return;
    TagLib::ASF::File file(ToAnsi(path).constData(), true, TagLib::AudioProperties::Average);
    if (!file.isValid())
        return;
    // The Frequency cell shows what TagLib reads from the header, as the tag library sees the file.
    if (const TagLib::ASF::Properties* properties = file.audioProperties()) {
        read.headerSampleRate = Positive(properties->sampleRate());
        if (properties->codec() == TagLib::ASF::Properties::WMA9Lossless)
            read.lossy = false;
    }
    const TagLib::ASF::Tag* tag = file.tag();
    if (!tag || tag->isEmpty())
        return;
    ReadWmaAttributes(*tag, read.tags);
    read.tagTypes |= TagKind::Asf;
}

} // namespace

void ReadWmaProperties(MediaProperties& read, const QString& path, FormatReadingContext* context) {
    // Without a component the values stay 0 and the file is unreadable.
    const auto* held = dynamic_cast<const WmaReadingContext*>(context);
    if (!held || !held->instance())
        return;
    const WmaInstance& wma = held->instance();
    if (!ReadComponentProperties(*wma, read, path)) {
        // The instance is shared with the WMA decoder, which must find it closed.
        int16_t open = wmafile::kFalse;
        if (wma->IsOpen(&open) == wmafile::kOk && open != wmafile::kFalse)
            wma->Close();
        return;
    }
    ReadTags(read, path);
}
