#include "engine/formats/format_table.h"

#include "engine/formats/flac/flac_format.h"
#include "engine/formats/m4a/m4a_format.h"
#include "engine/formats/mp3/mp3_format.h"
#include "engine/formats/ogg/ogg_format.h"
#include "engine/formats/opus/opus_format.h"
#include "engine/formats/other/other_format.h"
#include "engine/formats/wav/wav_format.h"
#include "engine/formats/wma/wma_format.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace {

// In code order: the file-type filter and a folder's files follow it.
// AAC comes before ALAC, so that a ".m4a" source is AAC's whichever codec it holds; the other audio comes
// last, so that it reads only what the formats before it do not claim.
const std::array<const AudioFormatEntry*, 9> kFormats = {&kWavFormat, &kMp3Format,  &kWmaFormat,
                                                         &kOggFormat, &kFlacFormat, &kOpusFormat,
                                                         &kAacFormat, &kAlacFormat, &kOtherFormat};

bool CodeTaken(const std::vector<AudioFormatEntry>& entries, int32_t code) {
    return std::any_of(entries.begin(), entries.end(),
                       [code](const AudioFormatEntry& format) { return format.code == code; });
}

// The table's entries, then those added at start-up. Read-only once the table has been read, so it needs
// no lock: every thread reads it as it stood.
struct Registry {
    Registry() {
        for (const AudioFormatEntry* format : kFormats)
            entries.push_back(*format);
    }
    std::vector<AudioFormatEntry> entries;
    // Set by every reader, looked at by RegisterAudioFormat.
    std::atomic<bool> read{false};
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

std::span<const AudioFormatEntry> AudioFormats() {
    Registry& registry = TheRegistry();
    registry.read.store(true, std::memory_order_relaxed);
    return registry.entries;
}

void RegisterAudioFormat(const AudioFormatEntry& entry) {
    Registry& registry = TheRegistry();
    // Entries are handed out by address: one added later could move them under a reader.
    if (registry.read.load(std::memory_order_relaxed))
        qFatal("RegisterAudioFormat: the format table has already been read");
    if (CodeTaken(registry.entries, entry.code))
        qFatal("RegisterAudioFormat: format code %d is taken", int(entry.code));
    registry.entries.push_back(entry);
}

const AudioFormatEntry* FindAudioFormat(int32_t code) {
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (format.code == code)
            return &format;
    }
    return nullptr;
}

QStringList AudioFormatEntry::sourceExtensions() const {
    QStringList extensions{QString::fromLatin1(extension)};
    if (moreExtensions)
        extensions += QString::fromLatin1(moreExtensions).split(u' ', Qt::SkipEmptyParts);
    return extensions;
}

bool IsOutputFormat(int32_t code) {
    const AudioFormatEntry* format = FindAudioFormat(code);
    return format && format->writes();
}

const AudioFormatEntry* FormatOfFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? name : name.mid(dot + 1);
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (extension.compare(QLatin1String(format.extension), Qt::CaseInsensitive) == 0)
            return &format;
    }
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (format.moreExtensions && format.sourceExtensions().contains(extension, Qt::CaseInsensitive))
            return &format;
    }
    return nullptr;
}

DecoderFunction DecoderFor(int32_t format) {
    const AudioFormatEntry* entry = FindAudioFormat(format);
    return entry ? entry->decode : nullptr;
}

EncoderFunction EncoderFor(int32_t format) {
    const AudioFormatEntry* entry = FindAudioFormat(format);
    return entry ? entry->encode : nullptr;
}
