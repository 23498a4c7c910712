/*
 * Keeps the tree as Node objects, each owned by its parent's child list, and shows them to Qt
 * views through indexes that carry the Node's address. rebuild lays out the desktop with its
 * special items and volumes; populate adds a deeper level and discardChildren takes it off again.
 * m_mounts is shared by all of this and has to be loaded before nodes are made, since folderNode
 * and hasSubEntries ask it what storage a path is on. Outside a reset, changes to a child list are
 * announced with Qt's begin and end calls, and rows that moved are renumbered before the end call.
 */
#include "controls/folder_tree/folder_tree_model.h"

#include "controls/folder_tree/tree_paths.h"

#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

// Nodes are held by unique_ptr, so a Node keeps its address while the lists around it grow or
// shift; the indexes given to views and the parent pointers rely on that.
struct FolderTreeModel::Node {
    TreeItemType type = TIT_NONE;
    QString path; // empty for items without a folder
    QString name; // matched against path components and sorted by
    QString text;
    // Kept apart from children, so an item can offer to open before anything below it has been
    // read.
    bool expandButton = false;
    // True once the children have been read, even if none were found; it tells an empty item from
    // an unread one.
    bool populated = false;
    bool symLink = false;
    MountKind mount = MountKind::Local;
    Node* parent = nullptr;
    // Must equal the node's position in its parent's children, because indexOf builds indexes from
    // it without searching.
    int row = 0;
    Nodes children;
};

namespace {

// Items without a path are remembered by kind; a path always starts with '/', so the two never meet.
QString specialKey(TreeItemType type) {
    switch (type) {
    case TIT_DESKTOP:
        return QStringLiteral("desktop:");
    case TIT_PROFILE:
        return QStringLiteral("profile:");
    case TIT_DOCUMENTS:
        return QStringLiteral("documents:");
    case TIT_COMPUTER:
        return QStringLiteral("computer:");
    case TIT_NETWORK:
        return QStringLiteral("network:");
    default:
        return {};
    }
}

// Lower ranks come first among siblings. Folders and drives share rank 4, so on the desktop a
// folder called "Archive" still comes after the network item with rank 3.
int sortRank(TreeItemType type) {
    switch (type) {
    case TIT_PROFILE:
        return 0;
    case TIT_DOCUMENTS:
        return 1;
    case TIT_COMPUTER:
        return 2;
    case TIT_NETWORK:
        return 3;
    case TIT_FILE:
        return 5;
    default:
        return 4;
    }
}

// Gives an empty string for a folder that is missing or is a file; the item made from it then has
// no path, and key falls back to its kind.
QString existingFolder(const QString& path) {
    const QString clean = cleanFolderPath(path);
    return !clean.isEmpty() && QFileInfo(clean).isDir() ? clean : QString();
}

QString folderTitle(const QString& path, const QString& fallback) {
    const QString title = QFileInfo(cleanFolderPath(path)).fileName();
    return title.isEmpty() ? fallback : title;
}

} // namespace

FolderTreeRoots FolderTreeRoots::fromSystem() {
    return {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

FolderTreeModel::FolderTreeModel(FolderTreeRoots roots, QObject* parent)
    : QAbstractItemModel(parent), m_roots(std::move(roots)), m_root(std::make_unique<Node>()) {
    const QFileIconProvider provider;
    m_icons.desktop = provider.icon(QAbstractFileIconProvider::Desktop);
    m_icons.computer = provider.icon(QAbstractFileIconProvider::Computer);
    m_icons.network = provider.icon(QAbstractFileIconProvider::Network);
    m_icons.drive = provider.icon(QAbstractFileIconProvider::Drive);
    m_icons.folder = provider.icon(QAbstractFileIconProvider::Folder);
    // The second argument is the icon used when the theme lacks the first, so the provider's icons
    // above have to be loaded already.
    m_icons.share = QIcon::fromTheme(QStringLiteral("folder-remote"), m_icons.network);
    m_icons.removable = QIcon::fromTheme(QStringLiteral("drive-removable-media"), m_icons.drive);
    m_icons.profile = QIcon::fromTheme(QStringLiteral("user-home"), m_icons.folder);
    m_icons.documents = QIcon::fromTheme(QStringLiteral("folder-documents"), m_icons.folder);
    // The root is an invisible holder with no folder behind it; marking it populated makes
    // populate return at once for an invalid index.
    m_root->populated = true;
    rebuild();
}

// Defined here, where Node is complete: unique_ptr cannot destroy the incomplete type the header
// declares.
FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

// The inverse of nodeOf: the root, like a null node, becomes an invalid index. The index holds a
// bare pointer, so it must not be used once the node has been removed.
QModelIndex FolderTreeModel::indexOf(const Node* node) const {
    return node && node != m_root.get() ? createIndex(node->row, 0, const_cast<Node*>(node)) : QModelIndex();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    return child.isValid() ? indexOf(nodeOf(child)->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    return parent.column() > 0 ? 0 : int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// The answer comes from the flag and not from the children, which may be unread. The root is
// judged by its list instead.
bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    return node == m_root.get() ? !node->children.empty() : node->expandButton;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->text;
    case Qt::EditRole:
        return node->name;
    case Qt::DecorationRole:
        switch (node->type) {
        case TIT_DESKTOP:
            return m_icons.desktop;
        case TIT_PROFILE:
            return m_icons.profile;
        case TIT_DOCUMENTS:
            return m_icons.documents;
        case TIT_COMPUTER:
            return m_icons.computer;
        case TIT_NETWORK:
            // The network item itself and the shares under it have the same type; only a share has
            // a path.
            return node->path.isEmpty() ? m_icons.network : m_icons.share;
        case TIT_DRIVE:
            return node->mount == MountKind::Removable ? m_icons.removable : m_icons.drive;
        default:
            return m_icons.folder;
        }
    default:
        return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (nodeOf(index)->type == TIT_FOLDER)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void FolderTreeModel::rebuild() {
    // The reset makes views drop their indexes, which matters because clearing the root's list
    // frees every node below it. No row signals are needed until endResetModel.
    beginResetModel();
    m_root->children.clear();
    m_mounts = MountTable::fromSystem();
    auto desktop = std::make_unique<Node>();
    desktop->type = TIT_DESKTOP;
    desktop->path = existingFolder(m_roots.desktop);
    desktop->name = desktop->text = folderTitle(m_roots.desktop, QStringLiteral("Desktop"));
    desktop->expandButton = true;
    desktop->parent = m_root.get();
    // readChildren stores the address of *desktop as the parent; moving the unique_ptr into the
    // root's list later leaves that address as it is.
    desktop->children = readChildren(*desktop);
    desktop->populated = true;
    renumber(*desktop);
    m_root->children.push_back(std::move(desktop));
    endResetModel();
}

TreeItemType FolderTreeModel::type(const QModelIndex& item) const {
    return item.isValid() ? nodeOf(item)->type : TIT_NONE;
}

QString FolderTreeModel::path(const QModelIndex& item) const {
    return item.isValid() ? nodeOf(item)->path : QString();
}

QString FolderTreeModel::name(const QModelIndex& item) const {
    return item.isValid() ? nodeOf(item)->name : QString();
}

bool FolderTreeModel::isSymLink(const QModelIndex& item) const {
    return item.isValid() && nodeOf(item)->symLink;
}

bool FolderTreeModel::isPopulated(const QModelIndex& item) const {
    return nodeOf(item)->populated;
}

QString FolderTreeModel::key(const QModelIndex& item) const {
    if (!item.isValid())
        return {};
    const Node* node = nodeOf(item);
    return node->path.isEmpty() ? specialKey(node->type) : node->path;
}

// Knows only the keys of items without a path; for a path it returns an invalid index.
QModelIndex FolderTreeModel::keyItem(const QString& key) const {
    for (const TreeItemType type : {TIT_DESKTOP, TIT_PROFILE, TIT_DOCUMENTS, TIT_COMPUTER, TIT_NETWORK}) {
        if (key == specialKey(type))
            return specialItem(type);
    }
    return {};
}

QModelIndex FolderTreeModel::specialItem(TreeItemType type) const {
    if (m_root->children.empty())
        return {};
    // rebuild puts the desktop first under the root and the special items directly below it, so
    // the search does not reach the shares, which also have TIT_NETWORK.
    const Node* desktop = m_root->children.front().get();
    if (type == TIT_DESKTOP)
        return indexOf(desktop);
    for (const auto& child : desktop->children) {
        if (child->type == type)
            return indexOf(child.get());
    }
    return {};
}

QModelIndex FolderTreeModel::findChild(const QModelIndex& parent, const QString& name,
                                       Qt::CaseSensitivity cs) const {
    for (const auto& child : nodeOf(parent)->children) {
        if (child->name.compare(name, cs) == 0)
            return indexOf(child.get());
    }
    return {};
}

bool FolderTreeModel::populate(const QModelIndex& item) {
    Node* node = nodeOf(item);
    if (node->populated)
        return true;
    // These items stand for a folder that must still exist. The special items stay in the tree
    // whatever became of their folders, so they are not checked.
    const bool ordinary = node->type == TIT_FOLDER || node->type == TIT_DRIVE ||
                          (node->type == TIT_NETWORK && !node->path.isEmpty());
    if (ordinary && !QFileInfo(node->path).isDir())
        return false;
    // Volumes come and go: the list is read again whenever the items that show them are rebuilt.
    if (node->type == TIT_DESKTOP || node->type == TIT_COMPUTER || node->type == TIT_NETWORK)
        m_mounts = MountTable::fromSystem();
    Nodes children = readChildren(*node);
    node->populated = true;
    // An item can turn out empty although it had a button, because folders on shares get one
    // without a look inside. The desktop keeps its button.
    if (children.empty()) {
        if (node->type != TIT_DESKTOP)
            setExpandButton(item, false);
        return true;
    }
    // Qt needs the row range before the list changes, so the children were read into a local list
    // first: 3 children give rows 0 to 2. An empty list would give 0 to -1, hence the early return
    // above.
    beginInsertRows(item, 0, int(children.size()) - 1);
    for (auto& child : children)
        child->parent = node;
    node->children = std::move(children);
    renumber(*node);
    endInsertRows();
    return true;
}

void FolderTreeModel::discardChildren(const QModelIndex& item) {
    Node* node = nodeOf(item);
    if (!node->children.empty()) {
        beginRemoveRows(item, 0, int(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    node->populated = false;
}

void FolderTreeModel::removeItem(const QModelIndex& item) {
    if (!item.isValid())
        return;
    Node* node = nodeOf(item);
    Node* parent = node->parent;
    // Taken now, since item and node are both dead after the erase.
    const QModelIndex parentIndex = item.parent();
    const int row = node->row;
    beginRemoveRows(parentIndex, row, row);
    parent->children.erase(parent->children.begin() + row);
    renumber(*parent, size_t(row));
    endRemoveRows();
    if (parent->children.empty() && parent->type != TIT_DESKTOP && parent != m_root.get())
        setExpandButton(parentIndex, false);
}

QModelIndex FolderTreeModel::insertFolder(const QModelIndex& parent, const QString& path) {
    Node* node = nodeOf(parent);
    auto child = folderNode(path, QFileInfo(path).fileName(), QFileInfo(path).isSymLink());
    child->parent = node;
    // lower_bound relies on the list being sorted by sortsBefore. With "Alpha" and "gamma"
    // present, "Beta" gets row 1 and renumber moves "gamma" from 1 to 2.
    const auto place = std::lower_bound(node->children.begin(), node->children.end(), child, sortsBefore);
    const int row = int(place - node->children.begin());
    beginInsertRows(parent, row, row);
    node->children.insert(place, std::move(child));
    renumber(*node, size_t(row));
    endInsertRows();
    setExpandButton(parent, true);
    return index(row, 0, parent);
}

void FolderTreeModel::renameItem(const QModelIndex& item, const QString& newPath) {
    Node* node = nodeOf(item);
    const QString oldPath = node->path;
    node->path = newPath;
    node->name = node->text = QFileInfo(newPath).fileName();
    // Walks everything read below the item with a stack of nodes still to visit; unread levels
    // need nothing, as populate will build their paths from the new one.
    std::vector<Node*> below;
    for (const auto& child : node->children)
        below.push_back(child.get());
    while (!below.empty()) {
        Node* next = below.back();
        below.pop_back();
        // With /a/old renamed to /a/new, the old path is 6 characters long, so /a/old/x leaves /x
        // and becomes /a/new/x.
        next->path = newPath + next->path.mid(oldPath.size());
        for (const auto& child : next->children)
            below.push_back(child.get());
    }
    emit dataChanged(item, item);
}

void FolderTreeModel::setExpandButton(const QModelIndex& item, bool on) {
    Node* node = nodeOf(item);
    if (node->expandButton == on)
        return;
    // Views keep whether an item has children from their last layout; a layout change makes them ask again.
    emit layoutAboutToBeChanged();
    node->expandButton = on;
    emit layoutChanged();
}

// Returns the children without putting them in the node's own list, so populate can announce the
// rows first. The desktop gets the special items as well as the folders on its path.
FolderTreeModel::Nodes FolderTreeModel::readChildren(const Node& node) {
    Nodes children;
    switch (node.type) {
    case TIT_DESKTOP:
        children = specialItems();
        break;
    case TIT_COMPUTER:
        children = readVolumes(false);
        break;
    case TIT_NETWORK:
        if (node.path.isEmpty()) {
            children = readVolumes(true);
            break;
        }
        [[fallthrough]];
    default:
        break;
    }
    if (!node.path.isEmpty()) {
        Nodes folders = readFolders(node.path);
        std::move(folders.begin(), folders.end(), std::back_inserter(children));
    }
    sortNodes(children);
    for (auto& child : children)
        child->parent = const_cast<Node*>(&node);
    return children;
}

FolderTreeModel::Nodes FolderTreeModel::specialItems() {
    Nodes items;
    auto add = [&](TreeItemType type, const QString& path, const QString& text) {
        auto item = std::make_unique<Node>();
        item->type = type;
        item->path = existingFolder(path);
        item->name = item->text = text;
        item->expandButton = true;
        items.push_back(std::move(item));
        return items.back().get();
    };
    add(TIT_PROFILE, m_roots.profile, folderTitle(m_roots.profile, QStringLiteral("Home")));
    add(TIT_DOCUMENTS, m_roots.documents, folderTitle(m_roots.documents, QStringLiteral("Documents")));
    // The computer's volumes are read at once, so it is populated from the start, while its
    // siblings wait for populate.
    Node* computer = add(TIT_COMPUTER, {}, QStringLiteral("Computer"));
    computer->children = readChildren(*computer);
    computer->populated = true;
    renumber(*computer);
    add(TIT_NETWORK, {}, QStringLiteral("Network"));
    return items;
}

FolderTreeModel::Nodes FolderTreeModel::readVolumes(bool network) const {
    Nodes volumes;
    for (const MountEntry& entry : network ? m_mounts.networkVolumes() : m_mounts.localVolumes()) {
        auto volume = std::make_unique<Node>();
        volume->type = network ? TIT_NETWORK : TIT_DRIVE;
        volume->path = entry.root;
        // The mount point serves as the name, so volumes are sorted by place and not by the label
        // shown.
        volume->name = entry.root;
        volume->text = entry.text;
        volume->mount = entry.kind;
        volume->expandButton = hasSubEntries(entry.root);
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

FolderTreeModel::Nodes FolderTreeModel::readFolders(const QString& path) const {
    Nodes folders;
    // Without QDir::Hidden the iterator leaves out dot folders, the hidden folders of this system.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        folders.push_back(folderNode(childPath(path, info.fileName()), info.fileName(), info.isSymLink()));
    }
    return folders;
}

std::unique_ptr<FolderTreeModel::Node> FolderTreeModel::folderNode(const QString& path, const QString& name,
                                                                   bool symLink) const {
    auto folder = std::make_unique<Node>();
    folder->type = TIT_FOLDER;
    folder->path = path;
    folder->name = folder->text = name;
    folder->symLink = symLink;
    folder->mount = m_mounts.kindOf(path);
    folder->expandButton = hasSubEntries(path);
    return folder;
}

bool FolderTreeModel::hasSubEntries(const QString& path) const {
    // Looking inside a share or a disc can stall for seconds; those get the button and are read when opened.
    if (m_mounts.kindOf(path) != MountKind::Local)
        return true;
    // The same filter as in readFolders, so the button agrees with what opening would show; one
    // hit is enough.
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
    return it.hasNext();
}

bool FolderTreeModel::sortsBefore(const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
    const int rankA = sortRank(a->type), rankB = sortRank(b->type);
    if (rankA != rankB)
        return rankA < rankB;
    // Names that differ only in case still need a fixed order, or a refresh could swap them.
    const int byName = a->name.compare(b->name, Qt::CaseInsensitive);
    // "beta", "alpha", "Alpha" end up as "Alpha", "alpha", "beta": the tie between the first two
    // is settled by character code, where 'A' (65) is below 'a' (97).
    return byName != 0 ? byName < 0 : a->name < b->name;
}

void FolderTreeModel::sortNodes(Nodes& nodes) {
    std::sort(nodes.begin(), nodes.end(), sortsBefore);
}

void FolderTreeModel::renumber(Node& parent, size_t from) {
    for (size_t i = from; i < parent.children.size(); ++i)
        parent.children[i]->row = int(i);
}
