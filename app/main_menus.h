// The main window's menus, built from its commands: the menu bar, the file list's context menu and the
// folder tree's context menu. A zero in a layout stands for a separator.
#pragma once

#include <QList>

class MainCommands;
class QMenu;
class QMenuBar;
class QWidget;

void BuildMainMenu(QMenuBar& bar, MainCommands& commands);
// "Convert Selected" first, drawn as the default item, then the items of the Edit menu.
QMenu* CreateListContextMenu(MainCommands& commands, QWidget* parent);
QMenu* CreateTreeContextMenu(MainCommands& commands, QWidget* parent);
// The output formats "MP3", "OGG", "WAV", "WMA", the one of `outputFormat` (an AudioFormat code)
// checked.
QMenu* CreateFormatMenu(MainCommands& commands, int outputFormat, QWidget* parent);
