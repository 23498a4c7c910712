/*
 * Builds the window's QActions from two sources: the kCommands table, and the format views for the
 * output formats. The constructor creates them once and files them in a hash by command number,
 * from which action() hands them to the menus and other users. Because each user gets the same
 * QAction, enabling or checking it in one place shows everywhere. prompt() reads the table
 * directly and needs no instance. A new command needs its number in CommandId and a row in the
 * table before a menu can list it.
 */
#include "app/main_commands.h"

#include "controls/keyboard/mnemonics.h"
#include "engine/formats/format_table.h"
#include "settings/view/formats/format_views.h"

#include <QAction>
#include <QWidget>

namespace {
// One row of the command table. The text and the prompt are decoded as Latin-1, so they must stay
// within that character set. A key of {} means the command has no shortcut.
struct CommandText {
    CommandId id;
    const char* text;
    QKeyCombination key;
    const char* prompt;
};

// Menu texts carry no accelerator after a tab: the action's shortcut shows it. The `&` marks the letter
// that chooses the item; each menu's letters differ, the list's menu counting "Convert Selected".
const CommandText kCommands[] = {
    {ID_ADD_FILES, "Add &File(s)", Qt::Key_F6, "Add audio files to the current file list"},
    {ID_ADD_FOLDER, "Add Folder &excluding Subfolders", Qt::Key_F7,
     "Add folder excluding subfolders to current file list"},
    {ID_ADD_SUBFOLDERS, "Add Folder &including Subfolders", Qt::Key_F8,
     "Add folder including subfolders to current file list"},
    {ID_EXIT, "E&xit", {}, "Exit Sonavert"},
    {ID_OPEN, "&Open", {}, "Open the selected file"},
    {ID_OPEN_FOLDER, "Open Containing &Folder", {}, "Open the folder containing the selected file"},
    {ID_RENAME_FILE, "Re&name File", Qt::Key_F2, "Rename the selected file"},
    {ID_SELECT_ALL, "Select &All", Qt::CTRL | Qt::Key_A, "Select all files in the current file list"},
    {ID_SELECT_NONE, "Select Non&e", {}, "Select no file"},
    {ID_REVERSE_SELECT, "Re&verse Select", {}, "Reverse select files"},
    {ID_SELECT_NEXT, "Select Ne&xt", {}, "Select next file"},
    {ID_MOVE_UP, "Move &Up", Qt::CTRL | Qt::Key_Up, "Move the selected file up in the current file list"},
    {ID_MOVE_DOWN, "Move &Down", Qt::CTRL | Qt::Key_Down,
     "Move the selected file down in the current file list"},
    {ID_MOVE_TOP, "Move to &Top", Qt::CTRL | Qt::SHIFT | Qt::Key_Up,
     "Move the selected file to the  top of  the current file list"},
    {ID_MOVE_BOTTOM, "Move to &Bottom", Qt::CTRL | Qt::SHIFT | Qt::Key_Down,
     "Move the selected file to the  bottom of  the current file list"},
    {ID_REMOVE_SELECTED, "Remove &Selected", Qt::Key_Delete,
     "Remove selected files from the current file list"},
    {ID_REMOVE_DEAD, "&Remove Dead", {}, "Remove files which no longer exist  from the current file list"},
    {ID_REMOVE_DUPLICATES, "Re&move Duplicates", {}, "Remove duplicate files from the current file list"},
    {ID_REMOVE_ALL, "Remove A&ll", {}, "Remove all files "},
    {ID_DELETE_FILES, "Delete F&iles", Qt::SHIFT | Qt::Key_Delete,
     "Permanently delete the selected files and remove them from the current file list"},
    {ID_PROPERTIES, "&Properties", {}, "Show the selected file properties"},
    {ID_SHOW_TREE, "&Show/Hide Folder Tree", Qt::Key_F9, "Show/Hide the left folder tree"},
    {ID_CONVERT, "&Convert", Qt::Key_F3, "Convert the files in the list"},
    {ID_CONVERT_SELECTED, "&Convert Selected", Qt::SHIFT | Qt::Key_F3, "Convert the selected files"},
    {ID_MIRROR, "&Mirror to Output Folder", Qt::CTRL | Qt::Key_M,
     "Keep the output folder in step with the folders in the list: convert what is new or changed, "
     "retag, move and remove what changed, never touch another file"},
    {ID_MIRROR_PREVIEW, "Pre&view Mirror", Qt::CTRL | Qt::SHIFT | Qt::Key_M,
     "List what Mirror to Output Folder would do, and why"},
    {ID_OPTIONS, "&Options", Qt::CTRL | Qt::Key_O, "Open the option dialog"},
    {ID_FORMAT, "Format", {}, "Quickly set the output format"},
    {ID_HELP_CONTENT, "&Help Content", Qt::Key_F1, "Launch the help of Sonavert"},
    {ID_DOWNLOAD, "&Download", {}, "Download the latest version of Sonavert"},
    {ID_EMAIL_SUPPORT, "&Email Support", {}, "Write to the technical support of Sonavert"},
    {ID_ONLINE_SUPPORT, "&Online Support", {}, "Online technical support of Sonavert"},
    {ID_ABOUT, "&About", {}, "About Sonavert"},
    {ID_TREE_REFRESH, "&Refresh", Qt::Key_F5, "Refresh file tree and file list"},
    {ID_TREE_GO_UP, "Go &Up", {}, "Go to parent folder"},
    {ID_TREE_GO_BACK, "Go &Back", {}, "Go to previous folder"},
    {ID_TREE_GO_FORWARD, "Go &Forward", {}, "Go to next folder"},
    {ID_TREE_EXPAND, "E&xpand Folder", {}, "Expand the selected folder and show all of its subfolders"},
    {ID_TREE_OPEN, "&Open", {}, "Open the selected folder"},
    {ID_TREE_CREATE_FOLDER, "&Create Folder", {}, "Create a new folder"},
    {ID_TREE_RENAME, "Re&name", {}, "Rename the selected folder"},
    {ID_TREE_DELETE, "&Delete", {}, "Permanently delete the selected folder"},
    {ID_TREE_PROPERTIES, "&Properties", {}, "Show the properties dialog of the selected folder"},
};
} // namespace

// The window is the parent of this object and of each action, so the actions live as long as the
// window, even when a menu showing them is deleted.
MainCommands::MainCommands(QWidget* window) : QObject(window) {
    for (const CommandText& command : kCommands) {
        auto* action = new QAction(window);
        SetMarkedText(*action, QString::fromLatin1(command.text));
        // A row with {} holds the default QKeyCombination, whose key is Qt::Key_unknown; it is
        // left out here so that no shortcut is made of it. The keys given must differ from row to
        // row, because Qt treats a key shared by two enabled actions of a window as ambiguous and
        // triggers neither.
        if (command.key != QKeyCombination())
            action->setShortcut(QKeySequence(command.key));
        // A tooltip, not a status tip: a status tip would replace the status panes' texts.
        action->setToolTip(QString::fromLatin1(command.prompt));
        action->setEnabled(false);
        // Adding the action to the window itself makes its shortcut work without a menu that holds
        // it, as long as the action is enabled.
        window->addAction(action);
        // Numbers must be unique: a second row with the same number would take the first one's
        // place in the hash, while the first action stayed on the window with its shortcut.
        m_actions.insert(command.id, action);
    }
    // The format menu's items, named as the format table names them and chosen by the arrow keys: a
    // letter taken from the table's names could not be kept apart from the others'.
    for (const FormatView& view : FormatViews()) {
        // The result of the lookup is used without a test, so each format view's code must have an
        // entry in the format table.
        auto* action = new QAction(QString::fromLatin1(FindAudioFormat(view.code)->menuText), window);
        action->setToolTip(QString());
        action->setEnabled(false);
        window->addAction(action);
        // Filed under the view's own command number, which CreateFormatMenu() uses to find the
        // action again. These actions get no shortcut.
        m_actions.insert(CommandId(view.commandId), action);
    }
}

// Searches kCommands from the top and returns the first match. The output formats have no row
// there, so a number such as ID_FORMAT_MP3 gives an empty string.
QString MainCommands::prompt(CommandId id) {
    for (const CommandText& command : kCommands)
        if (command.id == id)
            return QString::fromLatin1(command.prompt);
    return {};
}
