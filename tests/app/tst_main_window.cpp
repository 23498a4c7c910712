// The main window as a frame: caption, menus, toolbar and status panes, keys that must not close it,
// the folder-tree toggle, and the window state that survives a restart.
#include "engine_owner.h"
#include "file_list_view.h"
#include "main_commands.h"
#include "main_status_bar.h"
#include "main_toolbar.h"
#include "main_window.h"
#include "splitter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    std::unique_ptr<EngineOwner> m_engine;

    static QStringList texts(const QList<QAction*>& actions) {
        QStringList result;
        for (const QAction* action : actions)
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        m_engine = std::make_unique<EngineOwner>();
        // The settings folder and an empty Config.ini, as start-up leaves them.
        InitialiseSettings([](const QString& text) { QFAIL(qPrintable(text)); });
    }

    void cleanup() { QSettings().clear(); }

    void frameShowsCaptionMenusToolbarAndPanes() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonavert 7.2.8"));

        QStringList menus;
        for (QAction* menu : window.menuBar()->actions())
            menus << menu->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                     QStringLiteral("Operation"), QStringLiteral("Help")}));
        QCOMPARE(
            texts(window.menuBar()->actions()[0]->menu()->actions()),
            (QStringList{QStringLiteral("Add File(s)"), QStringLiteral("Add Folder excluding Subfolders"),
                         QStringLiteral("Add Folder including Subfolders"), QStringLiteral("-"),
                         QStringLiteral("Exit")}));
        QCOMPARE(texts(window.menuBar()->actions()[4]->menu()->actions()),
                 (QStringList{QStringLiteral("Help Content"), QStringLiteral("-"), QStringLiteral("Download"),
                              QStringLiteral("Support"), QStringLiteral("-"), QStringLiteral("About")}));
        QCOMPARE(window.commands().action(ID_MOVE_TOP)->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Shift+Up")));

        const QList<QAction*> buttons = window.toolBar().actions();
        QCOMPARE(buttons.size(), 9);
        QCOMPARE(window.toolBar().iconSize(), QSize(48, 48));
        QCOMPARE(buttons[0]->toolTip(), QStringLiteral("Add audio files to the current file list"));
        QCOMPARE(buttons[4]->toolTip(), QStringLiteral("Convert the files in the list"));
        for (QAction* button : buttons) {
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->statusTip().isEmpty());
        }

        QCOMPARE(window.statusPanes().paneText(0), QStringLiteral("No file"));
        QCOMPARE(window.statusPanes().paneTooltip(0), QStringLiteral("No file"));
        QCOMPARE(window.statusPanes().paneText(1), QStringLiteral("No file selected"));
        QCOMPARE(window.statusPanes().paneText(2),
                 QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"));
        QCOMPARE(window.statusPanes().paneTooltip(2), window.statusPanes().paneText(2));
        QCOMPARE(window.toolBar().formatImageName(), QStringLiteral("format-mp3"));

        settings.output.outputFormat = 1;
        window.UpdateFormatSummary();
        QVERIFY(window.statusPanes().paneText(2).startsWith(QStringLiteral("  WAV:  Signed 16 bit PCM")));
        QCOMPARE(window.toolBar().formatImageName(), QStringLiteral("format-wav"));
    }

    void statusPanesEndAtAQuarterAndAtHalf() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MainStatusBar& bar = window.statusPanes();
        QCOMPARE(bar.height(), 25);
        const int width = bar.width();
        QCOMPARE(bar.pane(0)->geometry().right() + 1, width / 4);
        QCOMPARE(bar.pane(1)->geometry().right() + 1, width / 2);
        QCOMPARE(bar.pane(2)->geometry().left(), width / 2);
    }

    void escapeAndEnterNeverCloseTheWindow() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fileList().setFocus();
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&window.fileList(), Qt::Key(key));
        QVERIFY(window.isVisible());
    }

    void folderTreeTogglesWithItsCheckMark() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QAction* toggle = window.commands().action(ID_SHOW_TREE);
        QVERIFY(toggle->isChecked() && window.splitter().IsLeftPaneVisible());
        toggle->trigger();
        QVERIFY(!toggle->isChecked() && !window.splitter().IsLeftPaneVisible());
        toggle->trigger();
        QVERIFY(toggle->isChecked() && window.splitter().IsLeftPaneVisible());
    }

    void windowStateSurvivesARestart() {
        ConverterSettings settings = DefaultSettings();
        {
            CKESTODlg first(*m_engine, settings);
            first.showWithStoredPlacement();
            QVERIFY(first.windowState() & Qt::WindowMaximized); // nothing stored yet
            first.showNormal();
            first.setGeometry(40, 50, 900, 500);
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.fileList().header()->resizeSection(ColumnAlbum, 201);
            first.fileList().ShowColumn(ColumnGenre, false);
            first.fileList().header()->sectionClicked(ColumnBitrate);
            first.fileList().header()->sectionClicked(ColumnBitrate);
            first.commands().action(ID_SHOW_TREE)->trigger();
            QVERIFY(first.close());
        }
        CKESTODlg second(*m_engine, settings);
        second.showWithStoredPlacement();
        QVERIFY(!(second.windowState() & Qt::WindowMaximized));
        QCOMPARE(second.geometry().size(), QSize(900, 500));
        QCOMPARE(second.fileList().header()->sectionSize(ColumnAlbum), 201);
        QVERIFY(!second.fileList().IsColumnVisible(ColumnGenre));
        QCOMPARE(second.fileList().sortOrder(), (SortOrder{{ColumnBitrate, 0}, {ColumnName, 1}}));
        QVERIFY(!second.splitter().IsLeftPaneVisible());
        QVERIFY(!second.commands().action(ID_SHOW_TREE)->isChecked());
        QVERIFY(QFile::exists(ConfigFilePath()));
    }

    void koreanSystemLocaleIsRecognised() {
        QVERIFY(IsKoreanLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)));
        QVERIFY(!IsKoreanLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        QVERIFY(!IsKoreanLocale(QLocale(QLocale::Korean, QLocale::NorthKorea)));
        SampleBufferOwner buffers;
        buffers.release();
        QVERIFY(!buffers.buffers());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
