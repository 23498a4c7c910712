/*
 * Shows folders as a tree whose children are read when a folder is opened and discarded when it is
 * closed, so an index must not be kept across either unless it is persistent. A change of the
 * current item runs through currentChanged, handleSelection and selectionArrived, which records
 * the history and emits the signals; m_quietSelection holds back that whole chain, m_navigating
 * only the history entry. Paths and history keys are turned into items by walkTo, which opens
 * folders on its way. A folder found to be gone is taken out by removeVanished, which can move the
 * selection to an ancestor.
 */
#include "controls/folder_tree/file_tree_ctrl.h"

#include "controls/folder_tree/expand_all_job.h"
#include "controls/folder_tree/folder_name_delegate.h"
#include "controls/folder_tree/folder_operations.h"
#include "controls/folder_tree/folder_tree_model.h"
#include "controls/folder_tree/tree_paths.h"
#include "controls/keyboard/keyboard_menu.h"
#include "controls/text/message_box.h"
#include "platform/shell/shell_services.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QUrl>
#include <cerrno>

namespace {

// The ancestor itself counts as inside; an invalid item is inside nothing.
bool isInside(QModelIndex item, const QModelIndex& ancestor) {
    for (; item.isValid(); item = item.parent()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

CFileTreeCtrl::CFileTreeCtrl(QWidget* parent) : CFileTreeCtrl(FolderTreeRoots::fromSystem(), parent) {}

// The expand-all job opens folders through expandItem, so folders that have vanished are removed
// during its walk too. The job is given m_model, so m_model has to be declared before m_expandAll
// in the class: members are initialised in the order of declaration.
CFileTreeCtrl::CFileTreeCtrl(const FolderTreeRoots& roots, QWidget* parent)
    : QTreeView(parent), m_model(new FolderTreeModel(roots, this)),
      m_expandAll(new ExpandAllJob(
          m_model, [this](const QModelIndex& item) { return expandItem(item); }, this)) {
    setHeaderHidden(true);
    // Sized to the names, so that deep folders scroll sideways instead of being cut off.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last section would override the resize mode set above.
    header()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only through RenameItem: a double click opens the folder instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row instead of every row, which matters in large trees.
    setUniformRowHeights(true);
    setItemDelegate(new FolderNameDelegate(
        [this](const QModelIndex& item, const QString& name) { commitRename(item, name); }, this));
    // The model and both connections come before the first expand, so that it reaches onExpanded,
    // which reads the children if they have not been read yet.
    setModel(m_model);
    connect(this, &QTreeView::expanded, this, &CFileTreeCtrl::onExpanded);
    connect(this, &QTreeView::collapsed, this, &CFileTreeCtrl::onCollapsed);
    expand(m_model->specialItem(TIT_DESKTOP));
}

CFileTreeCtrl::~CFileTreeCtrl() = default;

// The walk is stopped first because rebuild replaces the items it is working through. For the same
// reason the selection is carried over as a key and a flag, not as an index. If the selected
// folder has gone, SetSelectedPath settles on the deepest folder it can still reach.
void CFileTreeCtrl::RefreshTree() {
    stopExpandAll();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    const QModelIndex current = currentIndex();
    const QString key = m_model->key(current);
    const bool wasExpanded = isExpanded(current);
    m_model->rebuild();
    expand(m_model->specialItem(TIT_DESKTOP));
    // Keys that begin with a slash are folder paths; the others stand for special items and are
    // looked up in the model directly.
    if (key.startsWith(QLatin1Char('/'))) {
        SetSelectedPath(key, wasExpanded);
    } else if (const QModelIndex special = m_model->keyItem(key); special.isValid()) {
        setCurrentIndex(special);
        if (wasExpanded)
            expandItem(special);
    }
    setUpdatesEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

// An ordinary selection as far as the history goes, so GoBack can return to the folder left. On a
// top-level item, or without a current one, nothing changes.
bool CFileTreeCtrl::GoUp() {
    const QModelIndex parent = currentIndex().parent();
    if (!parent.isValid())
        return false;
    setCurrentIndex(parent);
    scrollTo(parent);
    return true;
}

bool CFileTreeCtrl::GoBack() {
    return travel(true);
}

bool CFileTreeCtrl::GoForward() {
    return travel(false);
}

// Takes keys from one side of the history until one still leads to an item, and puts the folder
// left on the other side. With A and B to go back to and C selected, going back selects B and
// leaves A behind it and C ahead.
bool CFileTreeCtrl::travel(bool back) {
    while (back ? m_history.canGoBack() : m_history.canGoForward()) {
        const QString key = back ? m_history.takeBack() : m_history.takeForward();
        const QModelIndex item = findKey(key);
        // A folder removed or renamed since is passed over, as if it had never been visited.
        if (!item.isValid())
            continue;
        // Read before the selection changes, because selectionArrived overwrites m_currentKey.
        const QString left = m_currentKey;
        {
            // Keeps selectionArrived from pushing the folder left onto the back list; it is pushed
            // below, on the side that fits the direction.
            const QScopedValueRollback navigating(m_navigating, true);
            setCurrentIndex(item);
            scrollTo(item);
        }
        if (!left.isEmpty() && left != key) {
            if (back)
                m_history.pushForward(left);
            else
                m_history.pushBack(left);
        }
        // selectionArrived emitted this before the push above, when the forward and back states
        // were not final yet.
        emit historyChanged();
        return true;
    }
    return false;
}

bool CFileTreeCtrl::ExpandAll(const QModelIndex& item) {
    return m_expandAll->start(item);
}

void CFileTreeCtrl::stopExpandAll() {
    m_expandAll->stop();
}

bool CFileTreeCtrl::isExpandingAll() const {
    return m_expandAll->isRunning();
}

QString CFileTreeCtrl::GetSelectedPath() const {
    return ItemPath(currentIndex());
}

QString CFileTreeCtrl::ItemPath(const QModelIndex& item) const {
    return m_model->path(item);
}

// A link to a folder counts as a folder; a link whose target is gone does not.
bool CFileTreeCtrl::IsFolderPath(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Selects the deepest item reached even when the path cannot be followed to its end, and returns
// true only if it was followed completely. `expand` then applies to the item that was selected.
bool CFileTreeCtrl::SetSelectedPath(const QString& path, bool expand) {
    const PathWalk walk = walkTo(path);
    // Persistent, because setCurrentIndex can run removeVanished and take this very row out.
    const QPersistentModelIndex item(walk.item);
    if (!item.isValid())
        return false;
    setCurrentIndex(item);
    // The last folder may have gone since its parent was read; then its parent is selected instead.
    if (currentIndex() != item)
        return false;
    scrollTo(item);
    if (expand)
        expandItem(item);
    return walk.whole;
}

// Finds a starting item that holds the path, then opens one folder per name below it. `whole` is
// false when the walk stopped early, and the item is then the deepest one reached; for an empty
// path the item is invalid.
CFileTreeCtrl::PathWalk CFileTreeCtrl::walkTo(const QString& path) {
    const QString target = cleanFolderPath(path);
    if (target.isEmpty())
        return {};
    // The special folders are matched in exact case: a path that differs in case is looked up from the
    // volumes instead, where each folder name can fall back to a case-insensitive match.
    QModelIndex start;
    // The longest matching root wins: with /home/u and /home/u/Documents both special,
    // /home/u/Documents/a starts from the second. Of equal roots the earlier type in the list is
    // kept.
    for (const TreeItemType type : {TIT_DESKTOP, TIT_PROFILE, TIT_DOCUMENTS}) {
        const QModelIndex special = m_model->specialItem(type);
        const QString root = m_model->path(special);
        if (isComponentPrefix(root, target, Qt::CaseSensitive) &&
            (!start.isValid() || root.size() > m_model->path(start).size()))
            start = special;
    }
    if (!start.isValid())
        start = volumeHolding(target);
    // No listed volume holds the path, so the computer item stands in as the nearest place to
    // select.
    if (!start.isValid())
        return {m_model->specialItem(TIT_COMPUTER), false};

    QPersistentModelIndex item(start);
    for (const QString& name : componentsBelow(m_model->path(start), target)) {
        // Taken before expandItem, which removes the item if its folder is gone; after that the
        // item could no longer name its parent.
        const QPersistentModelIndex parent = item.parent();
        if (!expandItem(item))
            return {parent, false};
        // Exact case goes first, so where "Music" and "music" lie side by side the one spelled in
        // the path is taken.
        QModelIndex child = m_model->findChild(item, name, Qt::CaseSensitive);
        if (!child.isValid())
            child = m_model->findChild(item, name, Qt::CaseInsensitive);
        if (!child.isValid())
            return {item, false};
        item = child;
    }
    return {item, true};
}

// Picks the volume with the longest root that holds the path: with / and /mnt/data listed,
// /mnt/data/x belongs to /mnt/data. The parent is opened first because its rows exist only once it
// has been read.
QModelIndex CFileTreeCtrl::volumeHolding(const QString& path) {
    const bool network = m_model->mounts().kindOf(path) == MountKind::Network;
    const QModelIndex parent = m_model->specialItem(network ? TIT_NETWORK : TIT_COMPUTER);
    if (!expandItem(parent))
        return {};
    QModelIndex holder;
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex volume = m_model->index(row, 0, parent);
        const QString root = m_model->path(volume);
        if (isComponentPrefix(root, path, Qt::CaseSensitive) &&
            (!holder.isValid() || root.size() > m_model->path(holder).size()))
            holder = volume;
    }
    return holder;
}

// Stricter than SetSelectedPath: the item must have exactly the path visited, so neither an
// ancestor nor a folder matched only by ignoring case will do. The check on disk comes first, so a
// vanished folder does not open its ancestors for nothing.
QModelIndex CFileTreeCtrl::findKey(const QString& key) {
    if (!key.startsWith(QLatin1Char('/')))
        return m_model->keyItem(key);
    if (!IsFolderPath(key))
        return {};
    const PathWalk walk = walkTo(key);
    return walk.whole && m_model->path(walk.item) == key ? walk.item : QModelIndex();
}

// False means the item was invalid or its folder is gone, in which case its row has been removed
// and the index must not be used again. An empty folder gives true but is not expanded. Reading
// comes before expand, so onExpanded finds the children there and returns at once.
bool CFileTreeCtrl::expandItem(const QModelIndex& item) {
    if (!item.isValid())
        return false;
    if (!m_model->isPopulated(item) && !m_model->populate(item)) {
        removeVanished(item);
        return false;
    }
    if (m_model->rowCount(item) > 0)
        expand(item);
    return true;
}

// Serves expansions that did not come through expandItem, such as a click on the arrow: the
// children are read only now, after the view has marked the item as open.
void CFileTreeCtrl::onExpanded(const QModelIndex& item) {
    if (m_model->isPopulated(item))
        return;
    if (!m_model->populate(item)) {
        removeVanished(item);
        return;
    }
    // An item with nothing to show should not stay marked as expanded.
    if (m_model->rowCount(item) == 0)
        collapse(item);
}

void CFileTreeCtrl::onCollapsed(const QModelIndex& item) {
    // The selection would go down with the children; it moves to the folder being closed, as a selection.
    if (isInside(currentIndex(), item) && currentIndex() != item)
        setCurrentIndex(item);
    // Has to follow the move of the selection: if the current row were removed, the view would
    // pick another current item by itself.
    m_model->discardChildren(item);
}

void CFileTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (!m_quietSelection)
        handleSelection(current);
}

// Only plain folders are checked on disk; special items and volumes are accepted as they are.
void CFileTreeCtrl::handleSelection(const QModelIndex& item) {
    if (!item.isValid())
        return;
    if (m_model->type(item) == TIT_FOLDER && !IsFolderPath(m_model->path(item))) {
        removeVanished(item);
        return;
    }
    selectionArrived(item);
}

// The parent and the question of the selection are settled before the removal, since the item is
// invalid afterwards. Selection handling is off meanwhile, or the item the view picks when its
// current row goes would enter the history as a visit. handleSelection and this method then call
// each other up the tree: if /a/b/c is selected and both b and c are gone, c is removed, then b,
// and the selection ends on /a.
void CFileTreeCtrl::removeVanished(const QModelIndex& item) {
    const QPersistentModelIndex parent = item.parent();
    const bool heldSelection = isInside(currentIndex(), item);
    {
        const QScopedValueRollback quiet(m_quietSelection, true);
        m_model->removeItem(item);
        if (heldSelection)
            setCurrentIndex(parent);
    }
    // Handled as a selection of its own: the parent may be gone as well.
    if (heldSelection)
        handleSelection(parent);
}

void CFileTreeCtrl::selectionArrived(const QModelIndex& item) {
    if (!item.isValid())
        return;
    const QString key = m_model->key(item);
    // A folder that was deleted or renamed while selected is not worth going back to.
    const bool leftStillThere = !m_currentKey.startsWith(QLatin1Char('/')) || IsFolderPath(m_currentKey);
    // m_currentKey still names the folder being left. It is recorded unless the move came from
    // travel, nothing was selected before, or the same item was selected again, as after a
    // refresh.
    if (!m_navigating && !m_currentKey.isEmpty() && m_currentKey != key && leftStillThere)
        m_history.pushBack(m_currentKey);
    m_currentKey = key;
    const QString path = m_model->path(item);
    // An item without a path of its own is recorded like the others but is not announced as a
    // folder.
    if (!path.isEmpty())
        emit folderSelected(path);
    emit historyChanged();
}

void CFileTreeCtrl::showFailure(const QString& text) {
    // Not modal to the caller's code: a failed rename is reported from inside the editor's commit.
    OpenMessageBox(this, {.icon = QMessageBox::Warning, .text = text});
}

// The one table of the tree's keys, used both to claim a key in event and to run it in
// keyPressEvent, so the two cannot disagree. The keypad flag is masked out because the keypad's
// Enter carries it and would otherwise not count as plain.
CFileTreeCtrl::KeyCommand CFileTreeCtrl::keyCommand(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_F10:
        // Swallow does nothing when run, but as it is not None, event claims the key before a
        // window shortcut can have it.
        return modifiers == Qt::ShiftModifier ? KeyCommand::Swallow : KeyCommand::None;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return modifiers == Qt::AltModifier ? KeyCommand::Properties
               : plain                      ? KeyCommand::Open
                                            : KeyCommand::None;
    case Qt::Key_Delete:
        return plain                            ? KeyCommand::Delete
               : modifiers == Qt::ShiftModifier ? KeyCommand::DeletePermanently
                                                : KeyCommand::None;
    case Qt::Key_F2:
        return plain ? KeyCommand::Rename : KeyCommand::None;
    case Qt::Key_F5:
        return plain ? KeyCommand::Refresh : KeyCommand::None;
    case Qt::Key_Left:
        return modifiers == Qt::AltModifier ? KeyCommand::Back : KeyCommand::None;
    case Qt::Key_Right:
        return modifiers == Qt::AltModifier ? KeyCommand::Forward : KeyCommand::None;
    case Qt::Key_Backspace:
        return plain ? KeyCommand::Up : KeyCommand::None;
    default:
        return KeyCommand::None;
    }
}

bool CFileTreeCtrl::event(QEvent* event) {
    // The tree's keys win over the window's shortcuts for the same keys while the tree has the focus.
    if (event->type() == QEvent::ShortcutOverride && state() != QAbstractItemView::EditingState &&
        keyCommand(static_cast<QKeyEvent*>(event)) != KeyCommand::None) {
        // Accepting the override makes Qt send the key as an ordinary key press instead of firing
        // the shortcut; keyPressEvent then runs the command.
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}

void CFileTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (IsContextMenuKey(*event) && state() != QAbstractItemView::EditingState) {
        event->accept();
        // Both positions are only fillers: for the keyboard reason contextMenuEvent works out the
        // place itself.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        contextMenuEvent(&menu);
        return;
    }
    // While a name is being edited the tree's commands are off, so Delete or Backspace cannot act
    // on the folder.
    const KeyCommand command =
        state() == QAbstractItemView::EditingState ? KeyCommand::None : keyCommand(event);
    if (command == KeyCommand::None) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    runKeyCommand(command);
}

// The results of GoBack, GoForward and GoUp are dropped: with nowhere to go the key has no effect,
// though keyPressEvent has already accepted it.
void CFileTreeCtrl::runKeyCommand(KeyCommand command) {
    const QModelIndex current = currentIndex();
    switch (command) {
    case KeyCommand::None:
    case KeyCommand::Swallow:
        break;
    case KeyCommand::Properties:
        ShowItemProperties(current);
        break;
    case KeyCommand::Open:
        OpenItem(current);
        break;
    case KeyCommand::Delete:
    case KeyCommand::DeletePermanently:
        DeleteTreeItem(current, command == KeyCommand::DeletePermanently);
        break;
    case KeyCommand::Rename:
        RenameItem(current);
        break;
    case KeyCommand::Refresh:
        RefreshTree();
        break;
    case KeyCommand::Back:
        GoBack();
        break;
    case KeyCommand::Forward:
        GoForward();
        break;
    case KeyCommand::Up:
        GoUp();
        break;
    }
}

void CFileTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The menu key and Shift+F10 open the menu at the current folder, or at the tree's corner
    // without one, since the tree's commands do not all need a folder.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const std::optional<QPoint> at = CurrentItemMenuPosition(*this);
        emit contextMenuRequested(at ? *at : viewport()->mapToGlobal(QPoint()));
        return;
    }
    if (event->reason() != QContextMenuEvent::Mouse)
        return;
    // The folder under the pointer becomes current before the signal, so a receiver that asks for
    // the selected path gets the one clicked. A click on empty space leaves the selection alone.
    const QModelIndex item = indexAt(event->pos());
    if (item.isValid())
        setCurrentIndex(item);
    emit contextMenuRequested(event->globalPos());
}

// Opens only items without children; the others go to the base class, which expands or collapses
// them. The item must also be the current one: if the first click found its folder gone and
// removed the row, another folder may now lie under the pointer, and it must not be opened by
// mistake.
void CFileTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex item = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && item.isValid() && item == currentIndex() &&
        !m_model->hasChildren(item)) {
        event->accept();
        OpenItem(item);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}
