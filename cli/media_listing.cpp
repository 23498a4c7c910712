#include "cli/media_listing.h"

#include "engine/audio_format.h"
#include "engine/visible_text.h"
#include "filelist/cue_sheet.h"
#include "filelist/file_entries.h"
#include "filelist/ordered_reading.h"

#include <QDir>
#include <algorithm>

QList<FoundFile> CollectFiles(const QList<QByteArray>& nativePaths, bool recursive, int extensionFilter) {
    QList<FoundFile> files;
    const QStringList extensions = FilterExtensions(extensionFilter);
    const auto add = [&](const FoundFile& file) { files.append(file); };
    for (const QByteArray& path : nativePaths) {
        const PathKind kind = KindOfPath(path);
        if (kind == PathKind::Folder) {
            ScanFolder(AbsoluteNativePath(path), recursive, extensions, add, [] { return true; });
        } else if (kind != PathKind::Missing) {
            FoundFile file = FoundFile::fromNative(path);
            // Read here once, for the look for WMA images and for the rows alike.
            if (file.utf8 && IsCueSheetName(file.file.fileName()))
                file.cueSheet = std::make_shared<const CueSheet>(ReadCueSheet(file.file.absoluteFilePath()));
            add(file);
        }
    }
    return files;
}

namespace {

// Whether a cue sheet names an image of the format: its tracks are read through the format too.
bool NamesImageOfFormat(const FoundFile& sheet, int32_t code) {
    const QString folder = sheet.file.absolutePath() + u'/';
    const QStringList images =
        CueSheetFiles(sheet.cueSheet ? *sheet.cueSheet : ReadCueSheet(sheet.file.absoluteFilePath()));
    return std::any_of(images.begin(), images.end(), [&](const QString& image) {
        return FormatOfExtension(ResolveCueFile(folder, image)) == code;
    });
}

} // namespace

bool AnyFileOfFormat(const QList<FoundFile>& files, int32_t code) {
    return std::any_of(files.begin(), files.end(), [code](const FoundFile& file) {
        if (!file.utf8)
            return false;
        if (IsCueSheetName(file.file.fileName()))
            return NamesImageOfFormat(file, code);
        return FormatOfExtension(file.file.fileName()) == code;
    });
}

void ReadFiles(const QList<FoundFile>& files, ReadingContexts& contexts, int threads,
               const std::function<void(const QString&)>& message, FileListModel& list, int audioStream) {
    OrderedReader::Calls calls;
    calls.deliver = [&](ReadRow&& row) {
        // Read again for the chosen stream, on the calling thread with its contexts: the reading
        // threads read every file's default stream.
        if (audioStream > 0 && row.entry.format == AudioFormat::Other && !row.entry.cueTrack &&
            row.entry.unreadableReason != NameNotUtf8Reason()) {
            ReadRow again;
            again.entry.addedFrom = row.entry.addedFrom;
            again.entry.audioStream = audioStream;
            ReadFileIntoRow(again.entry, again, QFileInfo(row.cells[ColumnPath] + row.cells[ColumnName]),
                            contexts);
            row = std::move(again);
        }
        // A terminal shows a library's messages one after another: each names its file. The list's
        // tooltip has no place there either: the reason goes with the other messages.
        const QString path = QDir::toNativeSeparators(row.cells[ColumnPath] + row.cells[ColumnName]);
        for (const QString& text : std::as_const(row.messages))
            message(QStringLiteral("%1: %2").arg(path, text));
        if (!row.entry.unreadableReason.isEmpty())
            message(QStringLiteral("%1: %2").arg(path, row.entry.unreadableReason));
        list.append(row);
    };
    OrderedReader reader(std::min<qsizetype>(threads, files.size()), contexts, std::move(calls));
    for (const FoundFile& file : files)
        reader.add(file);
    reader.finish();
}

QString InfoHeaderLine() {
    QStringList titles;
    for (const QString& title : FileListColumnTitles())
        titles.append(title);
    return titles.join(u'\t');
}

QString InfoLine(const FileListRow& row) {
    QStringList cells;
    // Each cell is made visible before the join; doing it afterwards would also change the tabs
    // that separate the cells.
    for (int column = 0; column < kFileListColumnCount; ++column)
        cells.append(VisibleText(row.cellText(column)));
    return cells.join(u'\t');
}
