#include "engine/output_settings.h"

#include "engine/formats/format_table.h"

#include <algorithm>

uint32_t AutomaticSampleRate(uint32_t sourceRate) {
    for (size_t i = 1; i < SampleRateTable.size(); ++i) {
        if (SampleRateTable[i] >= sourceRate)
            return SampleRateTable[i];
    }
    return SampleRateTable.back();
}

int32_t RateFromIndex(int32_t index, uint32_t sourceRate) {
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

void DeriveTaskOutput(CConversionTask& task, const OutputSettings& settings, uint64_t sourceTotalSamples) {
    task.outputFormat = settings.outputFormat;
    // A code without a format leaves rate and channels at their previous values.
    if (const AudioFormatEntry* format = FindAudioFormat(task.outputFormat); format && format->writes())
        format->shapeOutput(task, settings);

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
