// The main window's commands: their numbers, menu texts, accelerators and prompts, as one QAction each.
#pragma once

#include <QHash>
#include <QObject>

class QAction;

enum CommandId : int {
    ID_ADD_FILES = 32861,
    ID_ADD_FOLDER = 32862,
    ID_ADD_SUBFOLDERS = 32890,
    ID_EXIT = 32869,
    ID_OPEN = 32780,
    ID_OPEN_FOLDER = 32782,
    ID_RENAME_FILE = 32853,
    ID_SELECT_ALL = 32823,
    ID_SELECT_NONE = 32833,
    ID_REVERSE_SELECT = 32835,
    ID_SELECT_NEXT = 32837,
    ID_MOVE_UP = 32791,
    ID_MOVE_DOWN = 32792,
    ID_MOVE_TOP = 32790,
    ID_MOVE_BOTTOM = 32789,
    ID_REMOVE_SELECTED = 32788,
    ID_REMOVE_DEAD = 32831,
    ID_REMOVE_DUPLICATES = 32829,
    ID_REMOVE_ALL = 32795,
    ID_DELETE_FILES = 32817,
    ID_PROPERTIES = 32855,
    ID_SHOW_TREE = 32891,
    ID_CONVERT = 32874,
    ID_CONVERT_SELECTED = 32873,
    ID_OPTIONS = 32875,
    ID_MIRROR = 32914,
    ID_MIRROR_PREVIEW = 32915,
    ID_FORMAT = 32893,
    ID_FORMAT_MP3 = 32895,
    ID_FORMAT_OGG = 32902,
    ID_FORMAT_WAV = 32904,
    ID_FORMAT_WMA = 32898,
    ID_FORMAT_FLAC = 32910,
    ID_FORMAT_OPUS = 32911,
    ID_FORMAT_AAC = 32912,
    ID_FORMAT_ALAC = 32913,
    ID_HELP_CONTENT = 32884,
    ID_DOWNLOAD = 32886,
    ID_EMAIL_SUPPORT = 32887,
    ID_ONLINE_SUPPORT = 32888,
    ID_ABOUT = 32889,
    ID_TREE_REFRESH = 32772,
    ID_TREE_GO_UP = 32774,
    ID_TREE_GO_BACK = 32778,
    ID_TREE_GO_FORWARD = 32777,
    ID_TREE_EXPAND = 32900,
    ID_TREE_OPEN = 32807,
    ID_TREE_CREATE_FOLDER = 32811,
    ID_TREE_RENAME = 32814,
    ID_TREE_DELETE = 32815,
    ID_TREE_PROPERTIES = 32809,
};

// One action per command, owned by the main window. An action starts disabled until the window
// connects it to its handler.
class MainCommands : public QObject {
    Q_OBJECT
public:
    explicit MainCommands(QWidget* window);

    QAction* action(CommandId id) const { return m_actions.value(id); }
    QList<QAction*> all() const { return m_actions.values(); }
    // The prompt of a command, which is also its tooltip.
    static QString prompt(CommandId id);

private:
    QHash<int, QAction*> m_actions;
};
