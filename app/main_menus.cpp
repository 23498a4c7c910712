/*
 * Lays out the menus as lists of command numbers and fills them with the shared actions of
 * MainCommands. Add() does the filling for the menu bar and the two context menus, while the
 * format menu is built from the format views. The menus do not own the actions, so deleting a menu
 * leaves its commands intact.
 */
#include "app/main_menus.h"

#include "app/main_commands.h"
#include "controls/keyboard/mnemonics.h"
#include "settings/view/formats/format_views.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// Shared by the Edit menu and the list's context menu, so a change here shows in both. The four
// zeros split the 17 commands into five groups.
const QList<int> kEditItems = {ID_OPEN,
                               ID_OPEN_FOLDER,
                               ID_RENAME_FILE,
                               0,
                               ID_SELECT_ALL,
                               ID_SELECT_NONE,
                               ID_REVERSE_SELECT,
                               ID_SELECT_NEXT,
                               0,
                               ID_MOVE_UP,
                               ID_MOVE_DOWN,
                               ID_MOVE_TOP,
                               ID_MOVE_BOTTOM,
                               0,
                               ID_REMOVE_SELECTED,
                               ID_REMOVE_DEAD,
                               ID_REMOVE_DUPLICATES,
                               ID_REMOVE_ALL,
                               ID_DELETE_FILES,
                               0,
                               ID_PROPERTIES};

// Each nonzero number needs an action in MainCommands, since action() returns null for one it does
// not hold.
void Add(QMenu* menu, MainCommands& commands, const QList<int>& items) {
    for (int id : items) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(commands.action(CommandId(id)));
    }
}
QMenu* AddMenu(QMenuBar& bar, const char* markedTitle) {
    // The bar is made the parent because addMenu() does not take ownership of the menu.
    auto* menu = new MnemonicMenu(QString::fromLatin1(markedTitle), &bar);
    bar.addMenu(menu);
    return menu;
}
} // namespace

void BuildMainMenu(QMenuBar& bar, MainCommands& commands) {
    Add(AddMenu(bar, "&File"), commands, {ID_ADD_FILES, ID_ADD_FOLDER, ID_ADD_SUBFOLDERS, 0, ID_EXIT});
    Add(AddMenu(bar, "&Edit"), commands, kEditItems);
    Add(AddMenu(bar, "&View"), commands, {ID_SHOW_TREE});
    Add(AddMenu(bar, "&Operation"), commands, {ID_CONVERT, 0, ID_MIRROR, ID_MIRROR_PREVIEW, 0, ID_OPTIONS});
    // Help is filled in two steps so that the Support submenu lands between Download and the
    // separator before About.
    QMenu* help = AddMenu(bar, "&Help");
    Add(help, commands, {ID_HELP_CONTENT, 0, ID_DOWNLOAD});
    auto* support = new MnemonicMenu(QStringLiteral("&Support"), help);
    help->addMenu(support);
    Add(support, commands, {ID_EMAIL_SUPPORT, ID_ONLINE_SUPPORT});
    // The Format command is reached through its toolbar button, not through the Help menu.
    Add(help, commands, {0, ID_ABOUT});
}

QMenu* CreateListContextMenu(MainCommands& commands, QWidget* parent) {
    auto* menu = new MnemonicMenu(parent);
    QAction* convertSelected = commands.action(ID_CONVERT_SELECTED);
    menu->addAction(convertSelected);
    menu->setDefaultAction(convertSelected); // drawn bold
    menu->addSeparator();
    Add(menu, commands, kEditItems);
    return menu;
}

QMenu* CreateTreeContextMenu(MainCommands& commands, QWidget* parent) {
    auto* menu = new MnemonicMenu(parent);
    Add(menu, commands,
        {ID_SHOW_TREE, 0, ID_TREE_REFRESH, ID_TREE_GO_UP, ID_TREE_GO_BACK, ID_TREE_GO_FORWARD, ID_TREE_EXPAND,
         0, ID_TREE_OPEN, ID_TREE_CREATE_FOLDER, ID_TREE_RENAME, ID_TREE_DELETE, ID_TREE_PROPERTIES});
    return menu;
}

// The caller gets a new menu at each call, but its actions are the shared ones.
QMenu* CreateFormatMenu(MainCommands& commands, int outputFormat, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const FormatView& view : FormatViews()) {
        QAction* action = commands.action(CommandId(view.commandId));
        action->setCheckable(true);
        // Set for every format at each build, because Qt flips a checkable action when it is
        // clicked. A code that matches no view leaves all of them unchecked. setChecked() emits
        // toggled(), not triggered(), so building the menu does not count as choosing a format.
        action->setChecked(view.code == outputFormat);
        menu->addAction(action);
    }
    return menu;
}
