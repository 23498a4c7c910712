// LoadingTriggers: the ways files enter the list (Add File(s), the two Add Folder commands, a folder
// chosen in the tree, a drop) and what the main window shows while a load runs.
#pragma once

#include "filelist/view/file_loader.h"
#include "platform/launcher_progress/launcher_progress.h"
#include "settings/settings_store.h"

#include <QObject>

class CProcessing;
class FileListView;
class QMainWindow;
class QMimeData;

class LoadingTriggers : public QObject {
    Q_OBJECT
public:
    LoadingTriggers(QMainWindow& window, FileListView& list, const ConverterSettings& settings);

    void addFilesFromDialog();
    void addFolderFromDialog(bool includeSubfolders);
    // Where Add File(s) and Add Folder open: the folder last used by either, as long as it exists, else
    // the user's music folder. rememberDialogFolder() records a choice for the next time and runs.
    static QString dialogStartFolder();
    static void rememberDialogFolder(const QString& folder);
    // A folder chosen in the tree: replaces the list, or adds to it with Shift; Ctrl includes the
    // subfolders.
    void loadSelectedFolder(const QString& folder, Qt::KeyboardModifiers modifiers);
    // Dropped local paths; a path already in the list is not added again. A path that is not valid
    // UTF-8 comes as its "file:" address (see FilesFromArguments).
    void loadDroppedPaths(const QStringList& paths);
    // A conversion uses the reading instances a load would use: drops are refused meanwhile.
    void setConverting(bool converting) { m_converting = converting; }
    bool isConverting() const { return m_converting; }

    FileLoader& loader() { return *m_loader; }

signals:
    void loadingChanged(bool loading);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canTakeDrop(const QMimeData* data) const;
    LoadRequest request(LoadRequest::Kind kind, QStringList paths, bool includeSubfolders) const;

    QMainWindow& m_window;
    FileListView& m_list;
    const ConverterSettings& m_settings;
    CProcessing* m_processing;
    FileLoader* m_loader;
    LauncherProgress m_launcher;
    QString m_title;
    bool m_converting = false;
};
