#include "engine/output_settings.h"

#include <algorithm>

uint32_t AutomaticSampleRate(uint32_t sourceRate) {
    for (size_t i = 1; i < SampleRateTable.size(); ++i) {
        if (SampleRateTable[i] >= sourceRate)
            return SampleRateTable[i];
    }
    return SampleRateTable.back();
}

namespace {

int32_t RateFromIndex(int32_t index, uint32_t sourceRate) {
    if (index != 0)
        return static_cast<int32_t>(SampleRateTable.at(static_cast<size_t>(index)));
    return static_cast<int32_t>(AutomaticSampleRate(sourceRate));
}

int32_t AutomaticChannels(uint32_t sourceChannels) {
    return static_cast<int32_t>(std::min<uint32_t>(sourceChannels, 2));
}

} // namespace

void DeriveTaskOutput(CConversionTask& task, const OutputSettings& settings, uint64_t sourceTotalSamples) {
    task.outputFormat = settings.outputFormat;
    switch (task.outputFormat) {
    case AudioFormat::Wav:
        task.outputChannels =
            settings.wavChannels != 0 ? settings.wavChannels : AutomaticChannels(task.sourceChannels);
        task.outputSampleRate = RateFromIndex(settings.wavRateIndex, task.sourceSampleRate);
        break;
    case AudioFormat::Mp3:
        task.outputChannels = settings.mp3ChannelMode == 0   ? AutomaticChannels(task.sourceChannels)
                              : settings.mp3ChannelMode == 1 ? 1
                                                             : 2;
        task.outputSampleRate = RateFromIndex(settings.mp3RateIndex, task.sourceSampleRate);
        break;
    case AudioFormat::Wma:
        // WMA output is never resampled or remixed: the component encodes at the source's format.
        task.outputChannels = static_cast<int32_t>(task.sourceChannels);
        task.outputSampleRate = static_cast<int32_t>(task.sourceSampleRate);
        break;
    case AudioFormat::Ogg:
        task.outputChannels =
            settings.oggChannels != 0 ? settings.oggChannels : AutomaticChannels(task.sourceChannels);
        task.outputSampleRate = RateFromIndex(settings.oggRateIndex, task.sourceSampleRate);
        break;
    default:
        break; // rate and channels keep their previous values
    }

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

double SecondsOfSamples(const CConversionTask& task, uint64_t count) {
    return double(count) / (double(static_cast<uint32_t>(task.outputChannels)) *
                            double(static_cast<uint32_t>(task.outputSampleRate)));
}
