// FileLoader: runs loads of files into the list on a loading thread, one at a time. The thread reads
// each file into a finished row and hands it over as an event; the rows, the totals and the windows
// are touched on the user-interface thread only, which never waits for the thread.
#pragma once

#include "filelist/file_loading.h"
#include "filelist/view/load_messages.h"

#include <QFileIconProvider>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

class CProcessing;
class FileListView;

class FileLoader : public QObject {
    Q_OBJECT
public:
    // Makes the reading contexts of one load's thread (leased as the load's files need them); called
    // on the loading thread, the result lives until the load ends.
    using ContextsLease = std::function<std::unique_ptr<ReadingContexts>()>;

    struct Options {
        bool clearFirst = false; // empty the list first (a folder chosen in the tree without Shift)
        bool sortAtEnd = true;   // re-sort when done; a drop leaves its rows at the end in their order
        bool showAtOnce = false; // show the processing window at once (a drop)
    };

    FileLoader(FileListView& list, CProcessing& processing, ContextsLease contexts,
               QObject* parent = nullptr);
    ~FileLoader() override;

    // Starts a load. A running one is asked to stop first; the new one starts when it has ended, and
    // only the latest request waits.
    void start(LoadRequest request, Options options);
    // Asks a running load to stop after the file it is reading; its rows stay.
    void stop();
    bool isLoading() const { return m_thread.has_value(); }
    // What a load's end does (totals, sort, arrows, status timer) when a dialog was cancelled and
    // nothing was loaded.
    void finishWithoutLoading();

signals:
    void loadingStarted();
    // After the rows of a load are in and sorted and its busy state is over.
    void loadingFinished();
    // Every load and any waiting one are over.
    void idle();

private:
    struct Pending {
        LoadRequest request;
        Options options;
    };

    void begin(Pending next);
    void startThread(LoadRequest request);
    void onRow(MediaRow&& row);
    void onThreadDone();
    void finish();
    QIcon iconFor(const QString& path);

    FileListView& m_list;
    CProcessing& m_processing;
    ContextsLease m_contexts;
    QFileIconProvider m_iconProvider;
    QHash<QString, QIcon> m_icons; // one icon per folder and extension, within one load
    std::optional<std::thread> m_thread;
    // Asks the running load to stop. Stopped by the user-interface thread, read by the loading thread.
    std::stop_source m_stop;
    std::optional<Pending> m_pending;
    Options m_options;
    LoadMessages m_messages; // the reader's messages of the running load, shown together at its end
};
