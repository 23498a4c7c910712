#include "engine/output_settings.h"

#include "engine/formats/format_table.h"

#include <algorithm>

// Relies on the table ascending and skips its zero at index 0. A rate of 22050 stays, 37800
// becomes 44100 and 96000 falls back to 48000.
uint32_t AutomaticSampleRate(uint32_t sourceRate) {
    for (size_t i = 1; i < SampleRateTable.size(); ++i) {
        if (SampleRateTable[i] >= sourceRate)
            return SampleRateTable[i];
    }
    return SampleRateTable.back();
}

int32_t RateFromIndex(int32_t index, uint32_t sourceRate) {
    // at() throws std::out_of_range for an index past the table, and for a negative one, which
    // becomes huge in the cast.
    if (index != 0)
        return static_cast<int32_t>(SampleRateTable.at(static_cast<size_t>(index)));
    return static_cast<int32_t>(AutomaticSampleRate(sourceRate));
}

int32_t AutomaticChannels(uint32_t sourceChannels) {
    return static_cast<int32_t>(std::min<uint32_t>(sourceChannels, 2));
}

int32_t SourceRateUpTo(uint32_t sourceRate, uint32_t highest) {
    return static_cast<int32_t>(std::min(sourceRate, highest));
}

int32_t SourceChannelsUpTo(uint32_t sourceChannels, uint32_t most) {
    return sourceChannels >= 1 && sourceChannels <= most ? static_cast<int32_t>(sourceChannels)
                                                         : AutomaticChannels(sourceChannels);
}

namespace {

// The rates devices and encoders commonly take, highest last.
constexpr std::array<uint32_t, 13> kCommonRates = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                                                   44100, 48000, 88200, 96000, 176400, 192000};

bool SameFamily(uint32_t a, uint32_t b) {
    return (a % 11025 == 0 && b % 11025 == 0) || (a % 8000 == 0 && b % 8000 == 0) ||
           (a % 12000 == 0 && b % 12000 == 0);
}

} // namespace

uint32_t LimitedSampleRate(uint32_t rate, uint32_t limit) {
    if (limit == 0 || rate <= limit)
        return rate;
    uint32_t highest = 0;
    uint32_t family = 0;
    for (const uint32_t candidate : kCommonRates) {
        if (candidate > limit)
            break;
        highest = candidate;
        if (SameFamily(candidate, rate))
            family = candidate;
    }
    if (highest == 0) // a limit below every common rate: the limit itself
        return limit;
    // 88.2 kHz under 48000 keeps its family's 44.1 kHz, an exact halving; 48 kHz under 44100 is not
    // taken down to 32 kHz.
    return family != 0 && double(family) >= 0.9 * double(highest) ? family : highest;
}

int32_t WavSubFormatWithin(int32_t subFormat, int32_t maxBits) {
    constexpr int32_t kSigned16 = 1, kSigned24 = 2, kFloat32 = 3;
    if (maxBits <= 0)
        return subFormat;
    if (maxBits < 24 && (subFormat == kSigned24 || subFormat == kFloat32))
        return kSigned16;
    if (maxBits < 32 && subFormat == kFloat32)
        return kSigned24;
    return subFormat;
}

void DeriveTaskOutput(CConversionTask& task, const OutputSettings& settings, uint64_t sourceTotalSamples) {
    task.outputFormat = settings.outputFormat;
    // A code without a format leaves rate and channels at their previous values.
    const auto limit = static_cast<uint32_t>(std::max(settings.maxSampleRate, 0));
    if (const AudioFormatEntry* format = FindAudioFormat(task.outputFormat); format && format->writes()) {
        // Under a highest rate the format chooses as for a source at the rate the limit leaves it, so an
        // automatic choice lands in the source's family (88.2 kHz to 44.1 kHz, not 48 kHz) too.
        const uint32_t sourceRate = task.sourceSampleRate;
        if (limit > 0 && sourceRate != 0xFFFFFFFFu && sourceRate > limit)
            task.sourceSampleRate = LimitedSampleRate(sourceRate, limit);
        format->shapeOutput(task, settings);
        task.sourceSampleRate = sourceRate;
    }
    if (limit > 0 && task.outputSampleRate > 0)
        task.outputSampleRate =
            static_cast<int32_t>(LimitedSampleRate(static_cast<uint32_t>(task.outputSampleRate), limit));
    task.mostOutputBits = static_cast<uint32_t>(std::max(settings.maxBits, 0));
    task.maxCoverSize = std::max(settings.maxCoverSize, 0);

    const auto outRate = static_cast<uint32_t>(task.outputSampleRate);
    const auto outChannels = static_cast<uint32_t>(task.outputChannels);
    const double sourceRateTimesChannels = double(task.sourceSampleRate) * double(task.sourceChannels);
    // A source without rate or channels holds no audio: no ratio, no expected output.
    task.sampleRatio =
        sourceRateTimesChannels > 0 ? (double(outRate) * double(outChannels)) / sourceRateTimesChannels : 0.0;
    task.totalOutputSamples = static_cast<uint64_t>(task.sampleRatio * double(sourceTotalSamples));
    if (outChannels != 0)
        task.totalOutputSamples -= task.totalOutputSamples % outChannels;
    task.needsResampling = (outRate != task.sourceSampleRate || outChannels != task.sourceChannels) ? 1 : 0;
}

// Needs nonzero output channels and rate. 176400 samples at 44100 Hz stereo are 2 seconds.
double SecondsOfSamples(const CConversionTask& task, uint64_t count) {
    return double(count) / (double(static_cast<uint32_t>(task.outputChannels)) *
                            double(static_cast<uint32_t>(task.outputSampleRate)));
}
