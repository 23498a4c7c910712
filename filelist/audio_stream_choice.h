// Choosing another audio stream of a listed file that holds several (a video's languages, a film's
// commentary): the row is read again for that stream, so its channels, rate, length and Type are the
// stream's, and a conversion of the row converts it.
#pragma once

#include "filelist/file_list_model.h"

// The streams the row's menu offers: empty for a row whose file holds one (or is unreadable).
QStringList AudioStreamChoices(const FileListModel& list, int row);
// The stream the row converts, counted from 1 (the file's default one when none was chosen); 0 for a
// row without a choice.
int ChosenAudioStream(const FileListModel& list, int row);
// Reads the row's file again for its audio stream `stream` (counted from 1); false when the row is
// not one of a file with several streams. On the calling thread, which must be the model's.
bool ChooseAudioStream(FileListModel& list, int row, int stream);
