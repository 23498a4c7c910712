#include "filelist/view/file_loader.h"

#include "controls/text/message_box.h"
#include "filelist/file_list_columns.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/processing_window.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <utility>
#include <vector>

namespace {
constexpr size_t kRowsPerBatch = 64;

// The file a row was read from, as it was: a file that changes since is another.
QString ReadFileIdentity(const MediaRow& row) {
    return row.cells[ColumnPath] + row.cells[ColumnName] + u'\n' +
           QString::number(row.entry.sizeMB, 'g', 17) + u'\n' + row.cells[ColumnLastModified];
}
} // namespace

FileLoader::FileLoader(FileListView& list, CProcessing& processing, ContextsLease contexts, QObject* parent)
    : QObject(parent), m_list(list), m_processing(processing), m_contexts(std::move(contexts)) {
    connect(&m_processing, &CProcessing::cancelRequested, this, [this] {
        m_list.setState(FileListState::Cancelling);
        stop();
    });
}

FileLoader::~FileLoader() {
    // The owner waits for idle() before it goes; this only guards against a thread left running.
    m_stop.request_stop();
    if (m_thread && m_thread->joinable())
        m_thread->join();
}

void FileLoader::start(LoadRequest request, Options options) {
    Pending next{std::move(request), options};
    if (m_thread) {
        m_pending = std::move(next);
        stop();
        return;
    }
    begin(std::move(next));
}

void FileLoader::finishWithoutLoading() {
    if (isLoading())
        return;
    m_options = Options{};
    finish();
}

void FileLoader::stop() {
    m_stop.request_stop();
    // The list stops being busy at once, while the rows already read are still on their way.
    if (m_list.state() == FileListState::Loading)
        m_list.setState(FileListState::Idle);
}

void FileLoader::begin(Pending next) {
    m_options = next.options;
    m_icons.clear();
    if (m_options.clearFirst) {
        m_list.ClearList();
        m_list.repaint(); // the user sees the list emptied before it fills again
    }
    // Thousands of rows cost one repaint, at the final sort; a drop's rows show as they come.
    m_list.setUpdatesEnabled(!m_options.sortAtEnd);
    if (m_options.showAtOnce)
        m_processing.showNow();
    else
        m_processing.beginLoad();
    m_list.setState(FileListState::Loading);
    emit loadingStarted();

    try {
        startThread(std::move(next.request));
    } catch (const std::system_error& error) {
        ShowMessageBox(m_list.window(), {.icon = QMessageBox::Critical,
                                         .text = QStringLiteral("Could not start the loading thread: %1")
                                                     .arg(QString::fromLocal8Bit(error.what()))});
        finish();
        emit idle();
    }
}

void FileLoader::startThread(LoadRequest request) {
    m_stop = std::stop_source();
    m_thread.emplace([this, request = std::move(request), stop = m_stop.get_token()] {
        LoadSink sink;
        sink.keepGoing = [stop] { return !stop.stop_requested(); };
        // Rows go over in batches, a few per event rather than one, so that ten thousand rows do not
        // cost ten thousand wake-ups of the window's thread; a batch waits at most about 50 ms, as the
        // progress line does, so rows dropped one by one still show as they are read.
        auto batch = std::make_shared<std::vector<MediaRow>>();
        QElapsedTimer sinceBatch;
        sinceBatch.start();
        const auto sendBatch = [this, &batch, &sinceBatch] {
            sinceBatch.restart();
            if (batch->empty())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, rows = std::exchange(batch, std::make_shared<std::vector<MediaRow>>())] {
                    for (MediaRow& row : *rows)
                        onRow(std::move(row));
                },
                Qt::QueuedConnection);
        };
        // A file's messages come just before its row; they go over with the row's identity, so that a
        // file read again unchanged does not bring its messages back.
        std::vector<std::pair<QString, MediaRowWriter::MessageIcon>> fileMessages;
        sink.addRow = [this, &batch, &sinceBatch, &sendBatch, &fileMessages](MediaRow&& row) {
            if (!fileMessages.empty()) {
                const QString file = ReadFileIdentity(row);
                QMetaObject::invokeMethod(
                    this,
                    [this, file, messages = std::exchange(fileMessages, {})] {
                        for (const auto& [text, icon] : messages)
                            m_messages.add(text, icon, file);
                    },
                    Qt::QueuedConnection);
            }
            batch->push_back(std::move(row));
            if (batch->size() >= kRowsPerBatch || sinceBatch.elapsed() >= 50)
                sendBatch();
        };
        // The window shows a line at most every 50 ms; more would only load the event queue.
        QElapsedTimer sinceProgress;
        sink.progress = [this, sinceProgress, &batch, &sinceBatch,
                         &sendBatch](const QString& caption) mutable {
            if (!batch->empty() && sinceBatch.elapsed() >= 50)
                sendBatch(); // the rows before a file that is slow to read do not wait for it
            if (sinceProgress.isValid() && sinceProgress.elapsed() < 50)
                return;
            sinceProgress.restart();
            QMetaObject::invokeMethod(
                this, [this, caption] { m_processing.setProgressLine(caption); }, Qt::QueuedConnection);
        };
        sink.message = [&fileMessages](const QString& text, MediaRowWriter::MessageIcon icon) {
            fileMessages.emplace_back(text, icon);
        };
        try {
            const std::unique_ptr<ReadingContexts> contexts = m_contexts();
            RunLoad(request, *contexts, sink);
        } catch (...) {
            // A failure inside a library or out of memory: the rows read so far stay, and the load
            // ends as any other does, with the messages of a file whose row never came.
            fileMessages.emplace_back(QStringLiteral("An Error Occurred While Loading Files!"),
                                      MediaRowWriter::MessageIcon::Error);
            QMetaObject::invokeMethod(
                this,
                [this, messages = std::exchange(fileMessages, {})] {
                    for (const auto& [text, icon] : messages)
                        m_messages.add(text, icon);
                },
                Qt::QueuedConnection);
        }
        sendBatch();
        // Posted last, so it arrives after every row and message of this load.
        QMetaObject::invokeMethod(this, &FileLoader::onThreadDone, Qt::QueuedConnection);
    });
}

void FileLoader::onRow(MediaRow&& row) {
    m_list.appendRow(row, iconFor(row.cells[ColumnPath] + row.cells[ColumnName]));
}

QIcon FileLoader::iconFor(const QString& path) {
    const QFileInfo file(path);
    const QString key = file.path() + QLatin1Char('\n') + file.suffix();
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.insert(key, m_iconProvider.icon(file));
    return *found;
}

void FileLoader::onThreadDone() {
    if (m_thread && m_thread->joinable())
        m_thread->join(); // the thread has nothing left to do but return
    m_thread.reset();
    finish();
    if (m_pending) {
        Pending next = std::move(*m_pending);
        m_pending.reset();
        begin(std::move(next));
        return;
    }
    emit idle();
}

void FileLoader::finish() {
    m_processing.endLoad();
    m_list.showLoadedTotals();
    if (m_options.sortAtEnd)
        m_list.SortRows(0, m_list.rowCount() - 1, true);
    else
        m_list.ColorizeRows(false);
    m_list.showSortArrows();
    m_list.setUpdatesEnabled(true);
    // A cancelled load leaves the list as it is; the list's own busy state ends with it.
    m_list.setState(FileListState::Idle);
    m_list.startStatusTimer();
    emit loadingFinished();
    // Shown without waiting, so that a load waiting to start is not held up by the box.
    if (!m_messages.empty())
        OpenMessageBox(m_list.window(), m_messages.take());
}
