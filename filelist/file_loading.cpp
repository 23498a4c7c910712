#include "filelist/file_loading.h"

#include "filelist/file_entries.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A row whose reader messages reach the user while the loader waits.
struct LoadedRow : MediaRow {
    const LoadSink* sink = nullptr;
    void showMessage(const QString& text, MessageIcon icon) override {
        if (sink->message)
            sink->message(text, icon);
    }
};

void AddFile(const FoundFile& file, const MediaReaderHandles& handles, const LoadSink& sink) {
    sink.progress(QStringLiteral("Reading  ") +
                  QDir::toNativeSeparators(file.utf8 ? file.file.absoluteFilePath()
                                                     : EscapedNativeText(file.nativePath)));
    LoadedRow row;
    row.sink = &sink;
    ReadFileIntoRow(row.entry, row, file, handles);
    sink.addRow(std::move(row));
}

void Scan(const QByteArray& folder, bool includeSubfolders, const LoadRequest& request,
          const MediaReaderHandles& handles, const LoadSink& sink) {
    ScanFolder(
        folder, includeSubfolders, request.extensions,
        [&](const FoundFile& file) { AddFile(file, handles, sink); }, sink.keepGoing,
        [&](const QString& entered) {
            sink.progress(QStringLiteral("Scanning  ") + QDir::toNativeSeparators(entered));
        });
}
} // namespace

void RunLoad(const LoadRequest& request, const MediaReaderHandles& handles, const LoadSink& sink) {
    switch (request.kind) {
    case LoadRequest::Kind::Folder:
        if (sink.keepGoing() && !request.paths.isEmpty())
            Scan(request.nativePath(0), request.includeSubfolders, request, handles, sink);
        return;
    case LoadRequest::Kind::Files:
        for (qsizetype index = 0; index < request.paths.size(); ++index) {
            if (!sink.keepGoing())
                return;
            const QByteArray path = request.nativePath(index);
            if (KindOfPath(path) == PathKind::File)
                AddFile(FoundFile::fromNative(path), handles, sink);
        }
        return;
    case LoadRequest::Kind::Dropped:
        for (qsizetype index = 0; index < request.paths.size(); ++index) {
            if (!sink.keepGoing())
                return;
            const QByteArray path = request.nativePath(index);
            const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
            if (name == "." || name == "..")
                continue;
            const PathKind kind = KindOfPath(path);
            if (kind == PathKind::Folder)
                Scan(AbsoluteNativePath(path), true, request, handles, sink);
            else if (kind == PathKind::File && FormatOfExtension(EscapedNativeText(name)) != 0)
                AddFile(FoundFile::fromNative(path), handles, sink);
        }
        return;
    }
}

QByteArray LoadRequest::nativePath(qsizetype index) const {
    if (index < nativePaths.size() && !nativePaths[index].isEmpty())
        return nativePaths[index];
    return QFile::encodeName(paths[index]);
}
