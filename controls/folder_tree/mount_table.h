// The mounted volumes as the folder tree sees them: the local disks under the computer item, the network
// file systems under the network item, and which folders lie on mounts that must not be looked into
// before the user opens them (a hung server or a spinning-up disc would freeze the window).
#pragma once

#include <QList>
#include <QString>

enum class MountKind { Local, Network, Removable };

struct MountEntry {
    QString root;
    QString text; // what the tree shows: the volume's label, the remote name, or the root
    QString fileSystemType;
    MountKind kind = MountKind::Local;
};

class MountTable {
public:
    MountTable() = default;
    explicit MountTable(QList<MountEntry> entries) : m_entries(std::move(entries)) {}

    // The volumes mounted now, without the kernel's pseudo file systems.
    static MountTable fromSystem();

    const QList<MountEntry>& entries() const { return m_entries; }
    QList<MountEntry> networkVolumes() const;
    QList<MountEntry> localVolumes() const;

    // The kind of the mount holding `path` (clean and absolute): the one with the longest root above it.
    MountKind kindOf(const QString& path) const;

private:
    QList<MountEntry> m_entries;
};

bool isNetworkFileSystem(const QString& type);
// File systems that hold no user folders: the kernel's views (proc, sysfs, cgroup...), runtime scratch
// space under /run, and read-only package images.
bool isPseudoFileSystem(const QString& type, const QString& root);
