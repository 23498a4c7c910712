// The main window's commands connected to their handlers, and its context menus.
#include "app/about_dialog.h"
#include "app/conversion_commands.h"
#include "app/engine_owner.h"
#include "app/help_links.h"
#include "app/list_commands.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_toolbar.h"
#include "app/main_window.h"
#include "app/name_preview.h"
#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/window_layout/splitter.h"
#include "engine/program_folder.h"
#include "filelist/view/file_list_view.h"
#include "settings/view/formats/format_views.h"
#include "settings/view/options_dialog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace {
// Opens the list's menu for a right click on a row only, not on the empty part of the list; the menu key
// and Shift+F10 open it at the current row through the list's own request.
class ListMenuFilter : public QObject {
public:
    // The list is passed as the QObject parent, so it owns the filter and the reference kept here
    // stays valid for as long as the filter exists.
    ListMenuFilter(FileListView& list, std::function<void(const QPoint&)> show)
        : QObject(&list), m_list(list), m_show(std::move(show)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // The position is in the viewport's coordinates, which indexAt() expects, because the
        // filter is installed on the viewport; the menu itself needs the screen position.
        if (menu->reason() == QContextMenuEvent::Mouse && m_list.indexAt(menu->pos()).isValid())
            m_show(menu->globalPos());
        // Every context menu event is consumed, whether or not a menu was shown, so the list's own
        // handling never runs after this filter.
        return true;
    }

private:
    FileListView& m_list;
    std::function<void(const QPoint&)> m_show;
};
} // namespace

// Must run once, after the commands, the list, the tree, the splitter and the command objects have
// been created: their pointers are used or copied here. A second run would connect each lambda
// again, and one click would then run its command twice.
void CKESTODlg::connectCommands() {
    // Enables the action and connects it with the window as context, so the connection ends with
    // the window. The action is used unchecked: each id passed here must have one.
    const auto wire = [this](CommandId id, auto handler) {
        QAction* action = m_commands->action(id);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    };
    wire(ID_ADD_FILES, [this] { m_loading->addFilesFromDialog(); });
    wire(ID_ADD_FOLDER, [this] { m_loading->addFolderFromDialog(false); });
    wire(ID_ADD_SUBFOLDERS, [this] { m_loading->addFolderFromDialog(true); });
    m_commands->action(ID_EXIT)->setEnabled(true);
    // Connected by hand because wire() makes a direct connection. Queued, the close starts only
    // after the menu or shortcut that triggered it has finished its own event.
    connect(m_commands->action(ID_EXIT), &QAction::triggered, this, &QWidget::close, Qt::QueuedConnection);

    ListCommands* list = m_listCommands;
    wire(ID_OPEN, [list] { list->open(); });
    wire(ID_OPEN_FOLDER, [list] { list->openContainingFolder(); });
    wire(ID_RENAME_FILE, [list] { list->renameFile(); });
    wire(ID_SELECT_ALL, [list] { list->selectAll(); });
    wire(ID_SELECT_NONE, [list] { list->selectNone(); });
    wire(ID_REVERSE_SELECT, [list] { list->reverseSelect(); });
    wire(ID_SELECT_NEXT, [list] { list->selectNext(); });
    wire(ID_MOVE_UP, [list] { list->moveUp(); });
    wire(ID_MOVE_DOWN, [list] { list->moveDown(); });
    wire(ID_MOVE_TOP, [list] { list->moveToTop(); });
    wire(ID_MOVE_BOTTOM, [list] { list->moveToBottom(); });
    wire(ID_REMOVE_SELECTED, [list] { list->removeSelected(); });
    wire(ID_REMOVE_DEAD, [list] { list->removeDead(); });
    wire(ID_REMOVE_DUPLICATES, [list] { list->removeDuplicates(); });
    wire(ID_REMOVE_ALL, [list] { list->removeAll(); });
    wire(ID_DELETE_FILES, [list] { list->deleteFiles(); });
    wire(ID_PROPERTIES, [list] { list->properties(); });
    // Renaming takes two steps: renameFile() only opens the editor on the name cell, and the file
    // is renamed in completeRename() once the edit has ended.
    connect(m_fileList, &CReportCtrl::edited, list, &ListCommands::completeRename);
    m_fileList->setDragHandler([list] { list->dragOut(); });

    QAction* tree = m_commands->action(ID_SHOW_TREE);
    tree->setCheckable(true);
    // setChecked() emits toggled() but not triggered(), so matching the check mark to the pane
    // does not run toggleFolderTree().
    tree->setChecked(m_splitter->IsLeftPaneVisible());
    wire(ID_SHOW_TREE, [this] { toggleFolderTree(); });

    CFileTreeCtrl* folders = m_tree;
    wire(ID_TREE_REFRESH, [folders] { folders->RefreshTree(); });
    wire(ID_TREE_GO_UP, [folders] { folders->GoUp(); });
    wire(ID_TREE_GO_BACK, [folders] { folders->GoBack(); });
    wire(ID_TREE_GO_FORWARD, [folders] { folders->GoForward(); });
    // The current index is read when the command runs, not when it is connected, so the tree
    // commands act on the folder current at that moment.
    wire(ID_TREE_EXPAND, [folders] { folders->ExpandAll(folders->currentIndex()); });
    wire(ID_TREE_OPEN, [folders] { folders->OpenItem(folders->currentIndex()); });
    wire(ID_TREE_CREATE_FOLDER, [list] { list->createFolder(); });
    wire(ID_TREE_RENAME, [folders] { folders->RenameItem(folders->currentIndex()); });
    wire(ID_TREE_DELETE, [folders] {
        // Asks the window system for the keys held right now, rather than those recorded with the
        // last event, to see whether Shift is down.
        folders->DeleteTreeItem(folders->currentIndex(),
                                QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    wire(ID_TREE_PROPERTIES, [folders] { folders->ShowItemProperties(folders->currentIndex()); });
    // The back and forward items follow the history.
    connect(m_tree, &CFileTreeCtrl::historyChanged, this, [this] {
        m_commands->action(ID_TREE_GO_BACK)->setEnabled(m_tree->CanGoBack());
        m_commands->action(ID_TREE_GO_FORWARD)->setEnabled(m_tree->CanGoForward());
    });

    ConversionCommands* conversions = m_conversions;
    wire(ID_CONVERT, [conversions] { conversions->ConvertFiles(false); });
    wire(ID_CONVERT_SELECTED, [conversions] { conversions->ConvertFiles(true); });
    wire(ID_MIRROR, [conversions] { conversions->MirrorFolders(false); });
    wire(ID_MIRROR_PREVIEW, [conversions] { conversions->MirrorFolders(true); });
    // A double click on a row converts the selection; Enter does not. The batch runs once the click
    // has been handled by the list.
    connect(
        m_fileList, &QAbstractItemView::doubleClicked, this,
        [this, conversions] {
            // Counted when the queued call runs, so a Ctrl double click that leaves nothing
            // selected is ignored. ConvertFiles() would take dead rows out of the list before
            // finding nothing to convert.
            if (m_fileList->CountRows(ROW_SELECTED) > 0)
                conversions->ConvertFiles(true);
        },
        Qt::QueuedConnection);
    // The format code is copied into each handler, which outlives the loop's reference. Choosing a
    // format stores it and emits outputFormatChanged, which refreshes the summary through the
    // connection below.
    for (const FormatView& view : FormatViews())
        wire(CommandId(view.commandId),
             [conversions, format = view.code] { conversions->setOutputFormat(format); });
    connect(conversions, &ConversionCommands::outputFormatChanged, this, &CKESTODlg::UpdateFormatSummary);

    wire(ID_FORMAT, [this] { showFormatMenu(); });
    // The summary follows the settings whichever button closed the dialog, and after a Reset.
    wire(ID_OPTIONS, [this] {
        COption options(m_settings, this);
        // The previewer works on the settings the dialog hands it, not on m_settings, and reads
        // the list at the time of each call.
        options.setNamePreviewer(
            [this](const ConverterSettings& settings) { return PreviewOutputName(*m_fileList, settings); });
        connect(&options, &COption::settingsReset, this, &CKESTODlg::UpdateFormatSummary);
        options.exec();
        UpdateFormatSummary();
    });
    wire(ID_HELP_CONTENT, [] { OpenHelpContent(ProgramFolder()); });
    wire(ID_DOWNLOAD, [] { OpenDownloadPage(); });
    wire(ID_EMAIL_SUPPORT, [] { OpenEmailSupport(); });
    wire(ID_ONLINE_SUPPORT, [] { OpenOnlineSupport(); });
    wire(ID_ABOUT, [this] {
        CAboutDlg about(this);
        about.exec();
    });

    // The filter sits on the viewport because an item view receives its mouse context menu events
    // there.
    m_fileList->viewport()->installEventFilter(
        new ListMenuFilter(*m_fileList, [this](const QPoint& at) { showListMenu(at); }));
    connect(m_fileList, &CReportCtrl::keyboardMenuRequested, this, &CKESTODlg::showListMenu);
    connect(m_tree, &CFileTreeCtrl::contextMenuRequested, this, &CKESTODlg::showTreeMenu);
}

// popup() returns at once, so the menu cannot be a local object; it deletes itself on closing. It
// is built anew each time, and the stream menu, being its child, goes with it.
void CKESTODlg::showListMenu(const QPoint& globalPos) {
    QMenu* menu = CreateListContextMenu(*m_commands, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // After Convert Selected: the stream that converting it takes.
    if (QMenu* streams = m_listCommands->createAudioStreamMenu(menu)) {
        // insertMenu() puts the submenu before the given action: with items A, B, C the result is
        // A, streams, B, C. With fewer than two items the null pointer appends it.
        const QList<QAction*> items = menu->actions();
        menu->insertMenu(items.size() > 1 ? items[1] : nullptr, streams);
    }
    menu->popup(globalPos);
}

void CKESTODlg::showFormatMenu() {
    QMenu* menu = CreateFormatMenu(*m_commands, m_settings.output.outputFormat, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Null when the toolbar has no widget for this action; the menu then opens at the mouse
    // pointer. Otherwise it hangs from the button: one at screen position 100, 40 and 30 pixels
    // high gives 100, 69.
    QWidget* button = m_toolBar->widgetForAction(m_commands->action(ID_FORMAT));
    menu->popup(button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos());
}

void CKESTODlg::showTreeMenu(const QPoint& globalPos) {
    QMenu* menu = CreateTreeContextMenu(*m_commands, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
