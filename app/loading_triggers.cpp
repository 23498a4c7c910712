/*
 * Turns dialogs, folder tree choices and drops into LoadRequests for one FileLoader, and shows on
 * the main window that a load is running. Dialogs and the tree start a load directly, while a drop
 * first passes the event filter on the list's viewport and is then queued. Because the queued part
 * runs later, the idle and converting states are tested at the event and again in
 * loadDroppedPaths(). The loader's loadingStarted and idle signals drive the window title, the
 * launcher state and loadingChanged().
 */
#include "app/loading_triggers.h"

#include "app/command_line_files.h"
#include "batch/batch_runner.h"
#include "controls/folder_tree/folder_dialog.h"
#include "filelist/file_entries.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/processing_window.h"
#include "platform/window_state/window_state_store.h"
#include "settings/view/formats/format_views.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QSet>
#include <QStandardPaths>

namespace {
const QString kLoadingTitle = QStringLiteral("Loading files, this may takes up to minutes, please wait...");

} // namespace

// The list and the settings are held by reference, so both must outlive this object.
LoadingTriggers::LoadingTriggers(QMainWindow& window, FileListView& list, const ConverterSettings& settings)
    : QObject(&window), m_window(window), m_list(list), m_settings(settings) {
    m_processing = new CProcessing(&window);
    m_processing->setObjectName(QStringLiteral("processingWindow"));
    // The load's contexts are leased for its length (a WMA reading instance among them), so they are
    // never shared with a conversion.
    m_loader = new FileLoader(
        list, *m_processing, [] { return std::make_unique<ReadingContexts>(); }, this);
    connect(m_loader, &FileLoader::loadingStarted, this, [this] {
        // Saved only while empty: a second loadingStarted before idle would otherwise store the
        // loading title as the one to restore. The idle handler clears it so that the next load
        // saves the title anew.
        if (m_title.isEmpty())
            m_title = m_window.windowTitle();
        m_window.setWindowTitle(kLoadingTitle);
        m_launcher.setState(LauncherProgress::State::Indeterminate);
        emit loadingChanged(true);
    });
    connect(m_loader, &FileLoader::idle, this, [this] {
        m_window.setWindowTitle(m_title);
        m_title.clear();
        m_launcher.setState(LauncherProgress::State::None);
        emit loadingChanged(false);
    });
    // Drag events arrive at the viewport, so it must accept drops as well, and eventFilter() has
    // to watch it rather than the list.
    m_list.setAcceptDrops(true);
    m_list.viewport()->setAcceptDrops(true);
    m_list.viewport()->installEventFilter(this);
}

// Reads the extension filter and the job setting at each call, so a changed option applies from
// the next load on.
LoadRequest LoadingTriggers::request(LoadRequest::Kind kind, QStringList paths,
                                     bool includeSubfolders) const {
    LoadRequest made{kind, std::move(paths), includeSubfolders, FilterExtensions(m_settings.ExtensionFilter)};
    made.threads = JobsFor(m_settings.jobs);
    return made;
}

void LoadingTriggers::addFilesFromDialog() {
    const QStringList files =
        QFileDialog::getOpenFileNames(&m_window, QString(), dialogStartFolder(), FileDialogFilters());
    // Cancelling the dialog gives an empty list: no load starts and the remembered folder stays as
    // it was.
    if (files.isEmpty())
        return;
    rememberDialogFolder(QFileInfo(files.first()).absolutePath());
    // The first flag is false, so the files join the rows already listed; loadSelectedFolder()
    // passes true there to replace them.
    m_loader->start(request(LoadRequest::Kind::Files, files, false), {false, true, false});
}

void LoadingTriggers::addFolderFromDialog(bool includeSubfolders) {
    CFolderDialog dialog(includeSubfolders ? QStringLiteral("Add a Folder including sub-folders")
                                           : QStringLiteral("Add a Folder excluding sub-folders"),
                         dialogStartFolder(), &m_window);
    if (dialog.DoModal() != CFolderDialog::IDOK) {
        m_loader->finishWithoutLoading();
        return;
    }
    rememberDialogFolder(dialog.path());
    m_loader->start(request(LoadRequest::Kind::Folder, {dialog.path()}, includeSubfolders),
                    {false, true, false});
}

namespace {
// Reading and writing must use the same section and entry, or the remembered folder would not be
// found again.
const QString kDialogSection = QStringLiteral("Dialogs");
const QString kDialogFolderEntry = QStringLiteral("LastFolder");
} // namespace

QString LoadingTriggers::dialogStartFolder() {
    const std::optional<QString> last = WindowStateStore().readString(kDialogSection, kDialogFolderEntry);
    // A folder deleted since, or a stored path that now names a file, fails isDir() and gives the
    // music folder instead.
    if (last && !last->isEmpty() && QFileInfo(*last).isDir())
        return *last;
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

void LoadingTriggers::rememberDialogFolder(const QString& folder) {
    WindowStateStore().writeString(kDialogSection, kDialogFolderEntry, folder);
}

void LoadingTriggers::loadSelectedFolder(const QString& folder, Qt::KeyboardModifiers modifiers) {
    if (!QFileInfo(folder).isDir())
        return;
    // Ctrl and Shift act independently: with both held, the folder and its subfolders are added;
    // with neither, the folder without its subfolders replaces the list.
    m_loader->start(request(LoadRequest::Kind::Folder, {folder}, modifiers & Qt::ControlModifier),
                    {!(modifiers & Qt::ShiftModifier), true, false});
}

void LoadingTriggers::loadDroppedPaths(const QStringList& paths) {
    // A drop that arrives while the list is busy or converting is dropped without a word.
    if (!m_list.isIdle() || m_converting)
        return;
    // One set of the rows' files, so a large drop onto a large list is not quadratic.
    QSet<QString> listed;
    for (int row = 0; row < m_list.rowCount(); ++row)
        listed.insert(SameFileKey(m_list.rowPath(row)));
    // The two lists run in parallel: entry i of freshNative holds the raw bytes of path i, or is
    // empty where the text alone names the file. Both must be appended to together.
    QStringList fresh;
    QList<QByteArray> freshNative;
    for (const QString& given : paths) {
        QString path = given;
        QByteArray native;
        if (given.startsWith(QStringLiteral("file:"))) {
            const QUrl url(given);
            native = NonUtf8LocalPath(url);
            path = url.toLocalFile();
        }
        // A row of a name that no text can spell holds the name escaped, as its path.
        if (listed.contains(native.isEmpty() ? SameFileKey(path)
                                             : QDir::cleanPath(EscapedNativeText(native))))
            continue;
        fresh << path;
        freshNative << native;
    }
    LoadRequest dropped = request(LoadRequest::Kind::Dropped, fresh, true);
    dropped.nativePaths = std::move(freshNative);
    m_loader->start(std::move(dropped), {false, false, true});
}

bool LoadingTriggers::canTakeDrop(const QMimeData* data) const {
    // The marker is set on drags that start in this list, so its own files cannot be dropped back
    // onto it.
    if (!data || !data->hasUrls() || data->hasFormat(DragMarkerFormat))
        return false;
    if (!m_list.isIdle() || m_converting)
        return false;
    // Local files only: a remote address is never fetched.
    const QList<QUrl> urls = data->urls();
    // One remote address refuses the whole drop: two local files and one web link add nothing.
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool LoadingTriggers::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events both derive from QDropEvent, so one cast serves the two cases.
        auto* drag = static_cast<QDropEvent*>(event);
        if (canTakeDrop(drag->mimeData())) {
            // Copy is forced whatever the source proposes, so that a source offering a move is not
            // told to remove its files.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Tested again because a load or a conversion may have begun since the last move event was
        // accepted.
        if (!canTakeDrop(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        QStringList paths;
        for (const QUrl& url : drop->mimeData()->urls()) {
            // A name that is not valid UTF-8 keeps its bytes only in the address.
            paths << (NonUtf8LocalPath(url).isEmpty() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Loaded after the drop has returned, so the file manager is not kept waiting.
        QMetaObject::invokeMethod(
            this, [this, paths] { loadDroppedPaths(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
