#include "filelist/file_entries.h"

#include "engine/formats/format_table.h"
#include "filelist/cue_sheet.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when the byte there starts none.
qsizetype Utf8SequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype index) { return static_cast<uchar>(bytes[index]); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t code = 0;
    char32_t shortest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        shortest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        shortest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        shortest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype index = at + 1; index < at + length; ++index) {
        if ((byte(index) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(index) & 0x3F);
    }
    if (code < shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

QByteArray JoinNative(const QByteArray& folder, const QByteArray& name) {
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// One name in a folder, as read from the file system.
struct FolderItem {
    QByteArray name;
    QString shown;   // decoded, or escaped when it is not valid UTF-8
    QString sortKey; // `shown` in lower case: the list's order ignores letter case
};

// The regular files of a folder (a link counts as the file it leads to) and its folders (links to
// folders left out: a link back up the tree would never end), each sorted by name, letter case
// ignored, so a folder always arrives in the same order. Hidden files count; pipes, sockets and devices
// do not (opening a pipe would block the walk). False when the folder cannot be listed.
bool ListFolder(const QByteArray& folder, std::vector<FolderItem>& files, std::vector<FolderItem>& folders) {
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* item = ::readdir(dir)) {
        const QByteArrayView name(item->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFile = item->d_type == DT_REG;
        bool isFolder = item->d_type == DT_DIR;
        struct stat info {};
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            // Some file systems tell no type; a link is judged by what it leads to, and only a link to
            // a regular file is taken.
            const bool link =
                item->d_type == DT_LNK ||
                (::fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode));
            if (::fstatat(fd, item->d_name, &info, 0) != 0)
                continue;
            isFile = S_ISREG(info.st_mode);
            isFolder = !link && S_ISDIR(info.st_mode);
        }
        if (!isFile && !isFolder)
            continue;
        FolderItem entry;
        entry.name = name.toByteArray();
        entry.shown = EscapedNativeText(name);
        entry.sortKey = entry.shown.toLower();
        (isFile ? files : folders).push_back(std::move(entry));
    }
    ::closedir(dir);
    const auto byName = [](const FolderItem& a, const FolderItem& b) {
        if (const int byKey = a.sortKey.compare(b.sortKey))
            return byKey < 0;
        return a.name < b.name;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    return true;
}

struct FoundSheet {
    const FolderItem* item;
    std::shared_ptr<const CueSheet> parsed;
};

// The cue sheets among a folder's files that a walk for `extensions` takes, and the names of the files
// in the folder that they make tracks of: those the walk leaves out, so that an album is listed once,
// as its tracks. A sheet is taken when it names a file of an enabled format, or a file that is missing
// or that it cannot name at all (its rows then say so).
void FindCueSheets(const QByteArray& folder, const std::vector<FolderItem>& files,
                   const QStringList& extensions, std::vector<FoundSheet>& sheets, QSet<QByteArray>& images) {
    if (!IsValidUtf8(folder))
        return;
    QString folderText =
        QFileInfo(QFile::decodeName(folder.isEmpty() ? QByteArray(".") : folder)).absoluteFilePath();
    if (!folderText.endsWith(u'/'))
        folderText += u'/';
    for (const FolderItem& file : files) {
        if (!IsCueSheetName(file.shown) || !IsValidUtf8(file.name))
            continue;
        auto parsed =
            std::make_shared<const CueSheet>(ReadCueSheet(folderText + QString::fromUtf8(file.name)));
        const CueSheet& sheet = *parsed;
        bool take = !sheet.error.isEmpty();
        for (const QString& named : CueSheetFiles(sheet)) {
            const QString image = ResolveCueFile(folderText, named);
            if (image.isEmpty()) {
                take = true;
                continue;
            }
            const QFileInfo imageFile(image);
            if (imageFile.absolutePath() + u'/' == folderText)
                images.insert(QFile::encodeName(imageFile.fileName()));
            take = take || extensions.contains(ExtensionText(imageFile.fileName()));
        }
        if (take)
            sheets.push_back({&file, std::move(parsed)});
    }
}

void ScanNativeFolder(const QByteArray& folder, bool includeSubfolders, const QStringList& extensions,
                      const std::function<void(const FoundFile&)>& addFile,
                      const std::function<bool()>& keepGoing,
                      const std::function<void(const QString&)>& enterFolder) {
    if (enterFolder)
        enterFolder(EscapedNativeText(folder));
    std::vector<FolderItem> files;
    std::vector<FolderItem> folders;
    if (!ListFolder(folder, files, folders))
        return;
    // An album's sheet comes first, in place of its image.
    std::vector<FoundSheet> sheets;
    QSet<QByteArray> images;
    FindCueSheets(folder, files, extensions, sheets, images);
    for (FoundSheet& sheet : sheets) {
        if (!keepGoing())
            return;
        FoundFile found = FoundFile::fromNative(JoinNative(folder, sheet.item->name));
        found.cueSheet = std::move(sheet.parsed);
        addFile(found);
    }
    for (const QString& extension : extensions) {
        if (!keepGoing())
            return;
        for (const FolderItem& file : files) {
            if (!keepGoing())
                return;
            if (ExtensionText(file.shown) == extension && !images.contains(file.name))
                addFile(FoundFile::fromNative(JoinNative(folder, file.name)));
        }
    }
    if (!includeSubfolders)
        return;
    for (const FolderItem& subfolder : folders) {
        if (!keepGoing())
            return;
        ScanNativeFolder(JoinNative(folder, subfolder.name), true, extensions, addFile, keepGoing,
                         enterFolder);
    }
}

QString LastModifiedText(const QDateTime& stamp) {
    return stamp.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The row of a file that no QString can name: what the file system tells of it, and the reason.
void ListUnnameableFile(MediaEntry& entry, MediaRowWriter& row, const QByteArray& nativePath) {
    const QByteArray absolute = AbsoluteNativePath(nativePath);
    const qsizetype slash = absolute.lastIndexOf('/');
    const QString name = EscapedNativeText(QByteArrayView(absolute).sliced(slash + 1));
    row.setCellText(ColumnName, name);
    // Separators and dots are plain ASCII, never part of an escape, so the escaped folder cleans as
    // the folder itself would.
    row.setCellText(ColumnPath, QDir::cleanPath(EscapedNativeText(absolute.left(slash + 1))) + u'/');
    struct stat info {};
    const bool found = ::stat(nativePath.constData(), &info) == 0;
    entry.sizeMB = found ? static_cast<double>(info.st_size) / 1048576.0 : 0.0;
    row.setCellText(ColumnSize, QString::asprintf("%.2f", entry.sizeMB));
    entry.format = static_cast<uint8_t>(FormatOfExtension(name));
    row.setCellText(ColumnType, ExtensionText(name));
    row.setCellText(ColumnLastModified,
                    found ? LastModifiedText(QDateTime::fromMSecsSinceEpoch(
                                qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000))
                          : QString());
    for (int column = ColumnTag; column <= ColumnComment; ++column)
        row.setCellText(FileListColumn(column), QString());
    entry.unreadable = 1;
    entry.unreadableReason = NameNotUtf8Reason();
    row.markUnreadable();
}

} // namespace

FoundFile FoundFile::fromNative(const QByteArray& nativePath) {
    FoundFile found;
    found.nativePath = nativePath;
    found.utf8 = IsValidUtf8(nativePath);
    if (found.utf8)
        found.file = QFileInfo(QFile::decodeName(nativePath));
    return found;
}

QString NameNotUtf8Reason() {
    return QStringLiteral("File Error: The file name is not valid UTF-8");
}

bool IsValidUtf8(QByteArrayView bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = Utf8SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QString EscapedNativeText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype validFrom = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = Utf8SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(validFrom, at - validFrom));
        text += QStringLiteral("\\x") +
                QString::number(static_cast<uchar>(bytes[at]), 16).toUpper().rightJustified(2, u'0');
        validFrom = ++at;
    }
    text += QString::fromUtf8(bytes.sliced(validFrom));
    return text;
}

QByteArray AbsoluteNativePath(const QByteArray& nativePath) {
    if (IsValidUtf8(nativePath))
        return QFile::encodeName(QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath());
    return nativePath.startsWith('/') ? nativePath
                                      : JoinNative(QFile::encodeName(QDir::currentPath()), nativePath);
}

PathKind KindOfPath(const QByteArray& nativePath) {
    struct stat info {};
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0)
        return PathKind::Missing;
    if (S_ISREG(info.st_mode))
        return PathKind::File;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

QString SameFileKey(const QString& path) {
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

QString ExtensionText(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).toUpper();
}

int FormatOfExtension(const QString& name) {
    const AudioFormatEntry* format = FormatOfFileName(name);
    return format ? format->code : 0;
}

QStringList FilterExtensions(int extensionFilter) {
    // A folder's files arrive in the table's order.
    QStringList extensions;
    for (const AudioFormatEntry& format : AudioFormats()) {
        if (extensionFilter & format.filterBit) {
            for (const QString& extension : format.sourceExtensions())
                extensions.append(extension.toUpper());
        }
    }
    return extensions;
}

void FillFileCells(MediaEntry& entry, MediaRowWriter& row, const QFileInfo& file) {
    const QString name = file.fileName();
    row.setCellText(ColumnName, name);
    row.setCellText(ColumnPath, file.absolutePath() + u'/');
    entry.sizeMB = static_cast<double>(file.size()) / 1048576.0;
    row.setCellText(ColumnSize, QString::asprintf("%.2f", entry.sizeMB));
    entry.format = static_cast<uint8_t>(FormatOfExtension(name));
    row.setCellText(ColumnType, ExtensionText(name));
    row.setCellText(ColumnLastModified, LastModifiedText(file.lastModified()));
}

void ReadFileIntoRow(MediaEntry& entry, MediaRowWriter& row, const QFileInfo& file,
                     ReadingContexts& contexts) {
    FillFileCells(entry, row, file);
    const QString path = file.absoluteFilePath();
    ReadMediaInfo(entry, row, path, contexts);
    ReadBitrate(entry, row, path, entry.format);
}

void ReadFileIntoRow(MediaEntry& entry, MediaRowWriter& row, const FoundFile& file,
                     ReadingContexts& contexts) {
    if (file.utf8)
        ReadFileIntoRow(entry, row, file.file, contexts);
    else
        ListUnnameableFile(entry, row, file.nativePath);
    entry.addedFrom = file.addedFrom;
}

void ScanFolder(const QByteArray& nativeFolder, bool includeSubfolders, const QStringList& extensions,
                const std::function<void(const FoundFile&)>& addFile, const std::function<bool()>& keepGoing,
                const std::function<void(const QString&)>& enterFolder) {
    if (extensions.isEmpty())
        return;
    // One text for every file of the walk: the rows share it.
    QString root = QFile::decodeName(nativeFolder);
    if (!root.endsWith(u'/'))
        root += u'/';
    const auto addFromRoot = [&](const FoundFile& found) {
        FoundFile file = found;
        file.addedFrom = root;
        addFile(file);
    };
    ScanNativeFolder(nativeFolder, includeSubfolders, extensions, addFromRoot, keepGoing, enterFolder);
}

void ScanFolder(const QString& folder, bool includeSubfolders, const QStringList& extensions,
                const std::function<void(const FoundFile&)>& addFile, const std::function<bool()>& keepGoing,
                const std::function<void(const QString&)>& enterFolder) {
    ScanFolder(QFile::encodeName(folder), includeSubfolders, extensions, addFile, keepGoing, enterFolder);
}
