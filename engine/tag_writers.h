// The tag writers: after the encoder has closed its output, they copy the task's eight tag texts and an
// encoder text into the file with TagLib. They run on the encoder thread of the task.
#pragma once

#include "engine/task_run.h"

// Each returns 1 when the file was saved and 0 when it could not be written; a failure posts
// "Fail to write tag!" with the destination path and leaves `running` as it was, because the audio is
// complete and only the tags are missing.

// MP3 output: decides the tag kinds from the source's kinds, stores them in the task's
// tagTypesToWrite, and removes every other kind from the file.
int WriteMpegTags(TaskRun& run);
// WMA output: artist and title replace, every other attribute is appended.
int WriteAsfTags(TaskRun& run);
// Ogg Vorbis output: every field replaces the fields of the same name.
int WriteVorbisTags(TaskRun& run);

// The writer of the task's outputFormat; WAV and unknown formats carry no tags and give 1.
int WriteOutputTags(TaskRun& run);
