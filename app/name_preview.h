// The Options dialog's preview of the output layout, for the list's selected file (or its first).
#pragma once

#include "settings/view/options_dialog.h"

class FileListView;

NamePreview PreviewOutputName(const FileListView& list, const ConverterSettings& settings);
