// Mirror to Output Folder and its preview in the window: the folders in the list kept in step with the
// output folder, through the same mirror run as `sonavert-cli --mirror`, its actions shown in the
// progress window's log (or, for the preview, in a list of their own).
#pragma once

#include "settings/settings_store.h"

struct EngineOwner;
class FileListModel;
class LoadingTriggers;
class QWidget;

// The source folders of a list: the folder each row was added from (or its own folder), without those
// inside another of them.
QStringList MirrorSourceFolders(const FileListModel& model);

// Returns once every window it opened has closed. `preview` lists the actions first and runs them only
// when the user chooses to.
void RunMirrorCommand(QWidget& window, const FileListModel& model, LoadingTriggers& loading,
                      EngineOwner& engine, const ConverterSettings& settings, bool preview);
