/*
 * Walks the paths of a load request and hands each file found to an OrderedReader, whose callbacks
 * pass progress, messages and finished rows on to the sink. The walk and the reader both watch
 * keepGoing(), so either can end the load early. RunLoad drains the reader after the walk, since
 * files may still be waiting or being read by then.
 */
#include "filelist/file_loading.h"

#include "filelist/cue_sheet.h"
#include "filelist/file_entries.h"
#include "filelist/ordered_reading.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The callbacks hold the sink by reference, so it must outlive the reader that gets them.
OrderedReader::Calls ReaderCalls(const LoadSink& sink) {
    OrderedReader::Calls calls;
    calls.reading = [&sink](const FoundFile& file) {
        sink.progress(QStringLiteral("Reading  ") +
                      QDir::toNativeSeparators(file.utf8 ? file.file.absoluteFilePath()
                                                         : EscapedNativeText(file.nativePath)));
    };
    // The reader's messages reach the user where one thread would have shown them: just before the row.
    calls.deliver = [&sink](ReadRow&& row) {
        // Messages and icons are parallel lists; a sink without a message callback just loses
        // them.
        if (sink.message) {
            for (qsizetype index = 0; index < row.messages.size(); ++index)
                sink.message(row.messages[index], row.messageIcons[index]);
        }
        // Cleared in either case, so the delivered row never carries messages that were already
        // shown.
        row.messages.clear();
        sink.addRow(MediaRow(std::move(row)));
    };
    calls.keepGoing = sink.keepGoing;
    return calls;
}

void Scan(const QByteArray& folder, bool includeSubfolders, const LoadRequest& request, OrderedReader& reader,
          const LoadSink& sink) {
    ScanFolder(
        folder, includeSubfolders, request.extensions, [&](const FoundFile& file) { reader.add(file); },
        [&] { return !reader.stopped() && sink.keepGoing(); },
        [&](const QString& entered) {
            sink.progress(QStringLiteral("Scanning  ") + QDir::toNativeSeparators(entered));
        });
}

void Walk(const LoadRequest& request, OrderedReader& reader, const LoadSink& sink) {
    // The reader can stop itself inside add(), so its state is asked as well as the sink's.
    const auto keepGoing = [&] { return !reader.stopped() && sink.keepGoing(); };
    switch (request.kind) {
    case LoadRequest::Kind::Folder:
        if (keepGoing() && !request.paths.isEmpty())
            Scan(request.nativePath(0), request.includeSubfolders, request, reader, sink);
        return;
    case LoadRequest::Kind::Files:
        for (qsizetype index = 0; index < request.paths.size(); ++index) {
            if (!keepGoing())
                return;
            const QByteArray path = request.nativePath(index);
            if (KindOfPath(path) == PathKind::File)
                reader.add(FoundFile::fromNative(path));
        }
        return;
    case LoadRequest::Kind::Dropped:
        for (qsizetype index = 0; index < request.paths.size(); ++index) {
            if (!keepGoing())
                return;
            const QByteArray path = request.nativePath(index);
            // Without a slash, lastIndexOf gives -1 and the whole path is the name; "/music/a.mp3"
            // gives "a.mp3".
            const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
            if (name == "." || name == "..")
                continue;
            const PathKind kind = KindOfPath(path);
            // Dropped folders are walked with subfolders whatever includeSubfolders says, while
            // dropped files are tested against the known formats, not request.extensions.
            if (kind == PathKind::Folder)
                Scan(AbsoluteNativePath(path), true, request, reader, sink);
            else if (kind == PathKind::File && (FormatOfExtension(EscapedNativeText(name)) != 0 ||
                                                IsCueSheetName(EscapedNativeText(name))))
                reader.add(FoundFile::fromNative(path));
        }
        return;
    }
}

} // namespace

void RunLoad(const LoadRequest& request, ReadingContexts& contexts, const LoadSink& sink) {
    OrderedReader reader(request.threads, contexts, ReaderCalls(sink));
    Walk(request, reader, sink);
    reader.finish();
}

QByteArray LoadRequest::nativePath(qsizetype index) const {
    // The native list may be shorter than paths, but index must be valid for paths, which supplies
    // the fallback.
    if (index < nativePaths.size() && !nativePaths[index].isEmpty())
        return nativePaths[index];
    return QFile::encodeName(paths[index]);
}
