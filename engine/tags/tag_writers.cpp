/*
 * Dispatches through the format table and hands the writer's result back unchanged.
 */
#include "engine/tags/tag_writers.h"

#include "engine/formats/format_table.h"

int WriteOutputTags(TaskRun& run) {
    const AudioFormatEntry* format = FindAudioFormat(run.task.outputFormat);
    return format && format->writeTags ? format->writeTags(run) : 1;
}
