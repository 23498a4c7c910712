// The folder tree's model: the desktop, the profile and documents folders, the computer with its volumes,
// the network with its mounted shares, and the folders below them, read one level at a time when an item
// is opened and dropped again when it is closed. Hidden folders are left out and files are never shown.
#pragma once

#include "controls/folder_tree/folder_tree_types.h"
#include "controls/folder_tree/mount_table.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <memory>
#include <vector>

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(FolderTreeRoots roots, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Whether the item shows an expand button; its children may not have been read yet.
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const FolderTreeRoots& roots() const { return m_roots; }
    const MountTable& mounts() const { return m_mounts; }

    // Drops every item and builds the top of the tree again, with the volumes mounted now.
    void rebuild();

    TreeItemType type(const QModelIndex& item) const;
    QString path(const QModelIndex& item) const;
    QString name(const QModelIndex& item) const;
    bool isSymLink(const QModelIndex& item) const;
    bool isPopulated(const QModelIndex& item) const;
    // Finds the item again after its items were dropped: its path, or for an item without one its kind.
    QString key(const QModelIndex& item) const;
    QModelIndex keyItem(const QString& key) const;
    // The desktop, profile, documents, computer or network item.
    QModelIndex specialItem(TreeItemType type) const;
    QModelIndex findChild(const QModelIndex& parent, const QString& name, Qt::CaseSensitivity cs) const;

    // Reads the children of an item whose children are not read. False when the item's folder is gone;
    // the caller then removes the item.
    bool populate(const QModelIndex& item);
    // Drops the children read so far; the expand button stays, and the next populate reads them afresh.
    void discardChildren(const QModelIndex& item);
    // Removes an item. A parent left without children loses its expand button, except the top item.
    void removeItem(const QModelIndex& item);
    // Adds the item of a new folder to a parent whose children are read, in its sorted place.
    QModelIndex insertFolder(const QModelIndex& parent, const QString& path);
    // Follows a rename on disk: the item and everything read below it take the new path.
    void renameItem(const QModelIndex& item, const QString& newPath);
    void setExpandButton(const QModelIndex& item, bool on);

private:
    struct Node;
    using Nodes = std::vector<std::unique_ptr<Node>>;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    Nodes readChildren(const Node& node);
    Nodes readFolders(const QString& path) const;
    Nodes readVolumes(bool network) const;
    Nodes specialItems();
    std::unique_ptr<Node> folderNode(const QString& path, const QString& name, bool symLink) const;
    bool hasSubEntries(const QString& path) const;
    // Profile, documents, computer and network first, then the rest by name ignoring case.
    static bool sortsBefore(const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b);
    static void sortNodes(Nodes& nodes);
    static void renumber(Node& parent, size_t from = 0);

    FolderTreeRoots m_roots;
    MountTable m_mounts;
    std::unique_ptr<Node> m_root;

    struct Icons {
        QIcon desktop, computer, network, share, drive, removable, folder, profile, documents;
    } m_icons;
};
