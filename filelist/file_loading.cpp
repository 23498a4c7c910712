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

void AddFile(const QFileInfo& file, const MediaReaderHandles& handles, const LoadSink& sink) {
    sink.progress(QStringLiteral("Reading  ") + QDir::toNativeSeparators(file.absoluteFilePath()));
    LoadedRow row;
    row.sink = &sink;
    ReadFileIntoRow(row.entry, row, file, handles);
    sink.addRow(std::move(row));
}

void Scan(const QString& folder, bool includeSubfolders, const LoadRequest& request,
          const MediaReaderHandles& handles, const LoadSink& sink) {
    ScanFolder(
        folder, includeSubfolders, request.extensions,
        [&](const QFileInfo& file) { AddFile(file, handles, sink); }, sink.keepGoing,
        [&](const QString& entered) {
            sink.progress(QStringLiteral("Scanning  ") + QDir::toNativeSeparators(entered));
        });
}
} // namespace

void RunLoad(const LoadRequest& request, const MediaReaderHandles& handles, const LoadSink& sink) {
    switch (request.kind) {
    case LoadRequest::Kind::Folder:
        if (sink.keepGoing() && !request.paths.isEmpty())
            Scan(request.paths.front(), request.includeSubfolders, request, handles, sink);
        return;
    case LoadRequest::Kind::Files:
        for (const QString& path : request.paths) {
            if (!sink.keepGoing())
                return;
            const QFileInfo file(path);
            if (file.isFile())
                AddFile(file, handles, sink);
        }
        return;
    case LoadRequest::Kind::Dropped:
        for (const QString& path : request.paths) {
            if (!sink.keepGoing())
                return;
            const QFileInfo entry(path);
            if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String(".."))
                continue;
            if (entry.isDir())
                Scan(entry.absoluteFilePath(), true, request, handles, sink);
            else if (entry.isFile() && FormatOfExtension(entry.fileName()) != 0)
                AddFile(entry, handles, sink);
        }
        return;
    }
}
