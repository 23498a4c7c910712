/*
 * Turns the system's list of mounted volumes into a table of the places worth showing, and answers
 * from it what kind of storage a path lies on. fromSystem first drops kernel and session file
 * systems, then sorts the rest into network, removable and local by file system type, mount point
 * and device. The result is a snapshot: a volume mounted afterwards appears only when fromSystem
 * is called again. networkVolumes, localVolumes and kindOf just read the entries.
 */
#include "controls/folder_tree/mount_table.h"

#include "controls/folder_tree/tree_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {

bool isUnder(const char* top, const QString& root) {
    return isComponentPrefix(QLatin1String(top), root, Qt::CaseSensitive);
}

// The kernel marks discs, card readers and most sticks as removable on the whole disk, not on its
// partitions; desktops mount what the user plugs in under /media or /run/media.
bool isRemovable(const QByteArray& device, const QString& root) {
    if (isUnder("/media", root) || isUnder("/run/media", root))
        return true;
    // Sources such as tmpfs name no block device, so there is nothing to look up.
    if (!device.startsWith("/dev/"))
        return false;
    // Follows links such as those in /dev/mapper to the real device node, whose name is the one
    // /sys/class/block uses.
    const QString node = QFileInfo(QFile::decodeName(device)).canonicalFilePath();
    if (node.isEmpty())
        return false;
    const QString block =
        QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(node).fileName()).canonicalFilePath();
    if (block.isEmpty())
        return false;
    // For /dev/sdb1, block ends in sdb/sdb1, which has no flag of its own, so the parent folder
    // sdb is asked next. The first flag that can be read decides, even when it says 0.
    for (const QString& folder : {block, QFileInfo(block).path()}) {
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

// The match is exact and on the full type; an unlisted type, including another FUSE one, is
// treated as not network.
bool isNetworkFileSystem(const QString& type) {
    static const QStringList kTypes = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),
        QStringLiteral("9p"),
        QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),
        QStringLiteral("lustre"),
        QStringLiteral("coda"),
        QStringLiteral("davfs"),
        QStringLiteral("sshfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.cephfs"),
        QStringLiteral("fuse.smbnetfs"),
    };
    return kTypes.contains(type);
}

bool isPseudoFileSystem(const QString& type, const QString& root) {
    static const QStringList kTypes = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),       QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),      QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),  QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
        QStringLiteral("pstore"),      QStringLiteral("bpf"),         QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),   QStringLiteral("configfs"),    QStringLiteral("fusectl"),
        QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),      QStringLiteral("efivarfs"),
        QStringLiteral("rpc_pipefs"),  QStringLiteral("nsfs"),        QStringLiteral("selinuxfs"),
        QStringLiteral("ramfs"),       QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
    };
    if (kTypes.contains(type))
        return true;
    // tmpfs is not in the list above, so its place decides: one on /run is hidden, one on /tmp is
    // kept.
    if (isUnder("/proc", root) || isUnder("/sys", root) || isUnder("/dev", root))
        return true;
    if ((isUnder("/run", root) || isUnder("/var/run", root)) && !isUnder("/run/media", root))
        return true;
    // squashfs is hidden just under /snap; an image mounted elsewhere counts as a volume.
    return type == QLatin1String("squashfs") && isUnder("/snap", root);
}

MountTable MountTable::fromSystem() {
    QList<MountEntry> entries;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        MountEntry entry;
        entry.root = cleanFolderPath(volume.rootPath());
        entry.fileSystemType = QString::fromLatin1(volume.fileSystemType());
        if (isPseudoFileSystem(entry.fileSystemType, entry.root))
            continue;
        if (isNetworkFileSystem(entry.fileSystemType)) {
            entry.kind = MountKind::Network;
            // For a share the device is its remote name, such as server:/export for NFS, and
            // serves as the label.
            entry.text = QFile::decodeName(volume.device());
        } else {
            // Containers bind single files (resolv.conf, hosts) over the image: they are no volumes.
            if (!QFileInfo(entry.root).isDir())
                continue;
            entry.kind = isRemovable(volume.device(), entry.root) ? MountKind::Removable : MountKind::Local;
            entry.text = volume.displayName();
        }
        if (entry.text.isEmpty())
            entry.text = entry.root;
        // A mount over an earlier one at the same place hides it.
        entries.removeIf([&](const MountEntry& e) { return e.root == entry.root; });
        // With the removal done first, there is at most one entry per root, so kindOf does not
        // have to choose between equal roots.
        entries.append(entry);
    }
    return MountTable(std::move(entries));
}

QList<MountEntry> MountTable::networkVolumes() const {
    QList<MountEntry> volumes;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(volumes),
                 [](const MountEntry& e) { return e.kind == MountKind::Network; });
    return volumes;
}

// Takes everything that is not network, so removable volumes are included.
QList<MountEntry> MountTable::localVolumes() const {
    QList<MountEntry> volumes;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(volumes),
                 [](const MountEntry& e) { return e.kind != MountKind::Network; });
    return volumes;
}

// The longest mount root that holds the path wins. With "/" local and "/mnt/share" network,
// "/mnt/share/docs" lies under both, and length 10 beats 1, so the answer is Network. A path under
// no entry counts as Local.
MountKind MountTable::kindOf(const QString& path) const {
    const MountEntry* holder = nullptr;
    for (const MountEntry& entry : m_entries) {
        if (isComponentPrefix(entry.root, path, Qt::CaseSensitive) &&
            (!holder || entry.root.size() > holder->root.size()))
            holder = &entry;
    }
    return holder ? holder->kind : MountKind::Local;
}
