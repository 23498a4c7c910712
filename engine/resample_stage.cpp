#include "resample_stage.h"

// Channel and rate conversion is not available in this build: a task that needs it fails cleanly
// instead of starting an encoder that would write the source's format under another name.
int RunResampler(const std::shared_ptr<TaskRun>& run) {
    run->control->stop();
    run->postError(QStringLiteral("An error occurred while processing audio data"));
    return 0;
}
