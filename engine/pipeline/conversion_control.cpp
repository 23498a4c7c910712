/*
 * Turns the shared sample counters into file and batch percentages and passes them, like log
 * lines, to the observer; without an observer both calls do nothing.
 */
#include "engine/pipeline/conversion_control.h"

#include "engine/conversion_task.h"

#include <algorithm>

namespace {

float Percent(uint64_t done, uint64_t total, bool final) {
    // With nothing to count, only the final report shows 100.
    if (total == 0)
        return final ? 100.0f : 0.0f;
    return static_cast<float>(std::min(double(done) * 100.0 / double(total), 100.0));
}

} // namespace

void ConversionControl::postLog(const QString& line, LogSeverity severity) const {
    if (observer)
        observer->postLog(line, severity);
}

void ConversionControl::reportProgress(const CConversionTask& task, bool final) const {
    if (!observer)
        return;
    observer->ReportProgress(Percent(samplesDoneFile.load(), task.totalOutputSamples, final),
                             Percent(samplesDoneTotal.load(), samplesTotal.load(), final), final);
}
