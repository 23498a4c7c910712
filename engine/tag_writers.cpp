/*
 * Picks the tag writer by the task's output format alone and passes its result on unchanged.
 */
#include "engine/tag_writers.h"

int WriteOutputTags(TaskRun& run) {
    switch (run.task.outputFormat) {
    case AudioFormat::Mp3:
        return WriteMpegTags(run);
    case AudioFormat::Wma:
        return WriteAsfTags(run);
    case AudioFormat::Ogg:
        return WriteVorbisTags(run);
    default:
        return 1; // WAV carries no tags of ours
    }
}
