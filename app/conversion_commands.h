// ConversionCommands: Convert, Convert Selected and the double click turn rows of the file list into a
// batch that runs in the progress window; the quick format commands choose the output format of the
// next batch.
#pragma once

#include "settings/settings_store.h"

#include <QObject>

struct EngineOwner;
struct ConversionBatch;
class CConvProg;
class DesktopNotifier;
class FileListView;
class ListCommands;
class LoadingTriggers;
class QWidget;

class ConversionCommands : public QObject {
    Q_OBJECT
public:
    ConversionCommands(QWidget& window, FileListView& list, ListCommands& listCommands,
                       LoadingTriggers& loading, EngineOwner& engine, ConverterSettings& settings);

    // Builds one task per readable row (the selected rows only, with `selectedOnly`), in the order the
    // list shows them, after taking out the rows whose files are gone, and runs them in the progress
    // window; returns when that window has closed. Does nothing while the list is busy or when there is
    // nothing to convert.
    void ConvertFiles(bool selectedOnly);
    // Mirror to Output Folder over the list's folders; with `preview`, its actions are listed first.
    // Returns when its windows have closed. Does nothing while the list is busy.
    void MirrorFolders(bool preview);
    // Chooses the output format (an AudioFormat code) for the next batch, without writing Config.ini.
    void setOutputFormat(int format);

signals:
    void outputFormatChanged();
    // The window of a batch, created and about to run it.
    void progressWindowCreated(CConvProg* window);
    // The progress window has closed; files can be read again.
    void conversionEnded();
    // The user clicked the notification of a batch's end: the window should come to the front.
    void attentionRequested();

private:
    // Tells the desktop how a batch ended when the user is looking elsewhere; a cancel is the user's
    // own doing and goes untold.
    void notifyBatchEnd(const CConvProg& progress, const ConversionBatch& batch, bool completed);

    QWidget& m_window;
    FileListView& m_list;
    ListCommands& m_listCommands;
    LoadingTriggers& m_loading;
    EngineOwner& m_engine;
    ConverterSettings& m_settings;
    DesktopNotifier* m_notifier;
};
