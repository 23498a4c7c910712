// What a decoder says when its source breaks off or is damaged partway through: what happened and
// where, as the play time it reached, written as every clock of the program is. What came before the
// damage has been passed on by then, and the encoder still writes it.
#pragma once

#include "engine/pipeline/task_run.h"
#include "engine/time_text.h"

#include <algorithm>
#include <cstdint>

// The play time of `samples` interleaved over `channels` at `sampleRate`, in whole seconds as "00:00:04".
inline QString PlayTimeText(uint64_t samples, uint32_t channels, uint32_t sampleRate) {
    const uint64_t perSecond = uint64_t(std::max(channels, 1u)) * sampleRate;
    const uint64_t seconds = perSecond == 0 ? 0 : samples / perSecond;
    return HoursMinutesSeconds(static_cast<uint32_t>(std::min<uint64_t>(seconds, UINT32_MAX)));
}

// How far the decoder of `run` has come in its source.
inline QString ReachedTimeText(const TaskRun& run) {
    return PlayTimeText(run.range.reachedSamples(), run.task.sourceChannels, run.task.sourceSampleRate);
}

inline void PostSourceDamaged(const TaskRun& run) {
    run.postError(QStringLiteral("The file is cut off or damaged after %1.").arg(ReachedTimeText(run)));
}
