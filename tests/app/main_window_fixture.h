// The main window tests' shared fixture: the window over a settings and program folder of the
// test's own, and audio files to add to it.
#pragma once

#include "app/command_line_files.h"
#include "app/conversion_commands.h"
#include "app/engine_owner.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_status_bar.h"
#include "app/main_toolbar.h"
#include "app/main_window.h"
#include "controls/folder_tree/file_tree_ctrl.h"
#include "controls/folder_tree/folder_tree_model.h"
#include "controls/window_layout/splitter.h"
#include "engine/program_folder.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/wav_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

namespace mainwindowtest {
// Builds the surroundings a main window case needs: a settings folder of its own, an engine and a
// small tree of WAV files under m_files. setUpCase redirects the configuration folder, registers
// the WMA component, makes the engine, writes the files and then initialises the settings;
// tearDown empties the settings again. Neither is a slot, so a derived test class must call them
// from its own QtTest slots. Names, texts and Drop turn the list and the menus into plain values
// to compare. WriteWav aborts the run if a file cannot be written.
inline void WriteWav(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    if (!fixture::WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 800))
        qFatal("cannot write %s", qPrintable(path));
}

inline QStringList Names(const FileListView& list) {
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names << list.cellText(row, ColumnName);
    return names;
}

// Drops `data` onto the list as a file manager would; true when the list took it.
inline bool Drop(FileListView& list, QMimeData& data) {
    // A widget is offered a drop only after it has accepted the enter event, so a refused enter
    // ends here with false. Both events go to the viewport, where an item view takes its drags.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    return drop.isAccepted();
}

// The set-up every case of these tests shares.
class MainWindowFixture : public QObject {
protected:
    QTemporaryDir m_config;
    QTemporaryDir m_files;
    QString file(const QString& name) const { return m_files.filePath(name); }
    // Declared after the two folders, so it is destroyed before they are removed from disk. It
    // stays null until setUpCase has registered the component.
    std::unique_ptr<EngineOwner> m_engine;

    static QStringList texts(const QList<QAction*>& actions) {
        // A separator becomes "-", so a comparison covers the grouping of the entries as well as
        // their order.
        QStringList result;
        for (const QAction* action : actions)
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

    void setUpCase() {
        // Must come before the first use of QSettings, which would otherwise settle on the user's
        // own configuration folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        QVERIFY(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll")));
        m_engine = std::make_unique<EngineOwner>();
        WriteWav(file(QStringLiteral("music/b.wav")));
        WriteWav(file(QStringLiteral("music/a.wav")));
        WriteWav(file(QStringLiteral("music/sub/c.wav")));
        WriteWav(file(QStringLiteral("drop/d.wav")));
        // The settings folder and an empty Config.ini, as start-up leaves them.
        InitialiseSettings([](const QString& text) { QFAIL(qPrintable(text)); });
    }

    void tearDown() { QSettings().clear(); }
};

} // namespace mainwindowtest
