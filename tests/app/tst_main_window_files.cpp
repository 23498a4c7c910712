// How files reach the main window's list: the folder tree, back and forward, Add Files, drops and
// the command line, names that are not UTF-8 among them.
#include "tests/app/main_window_fixture.h"

#include <QTest>

using namespace mainwindowtest;

class TestMainWindowFiles : public MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void cleanup() { tearDown(); }

    void folderChosenInTheTreeFillsTheList() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QVERIFY(window.folderTree().SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        QCOMPARE(Names(window.fileList()), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav")}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Sonavert 7.2.8"));
        QVERIFY(window.folderTree().isEnabled());

        // With the tree hidden, choosing a folder loads nothing.
        window.commands().action(ID_SHOW_TREE)->trigger();
        QVERIFY(window.folderTree().SetSelectedPath(file(QStringLiteral("music/sub")), false));
        QVERIFY(!idle.wait(300));
        QCOMPARE(window.fileList().rowCount(), 2);
    }

    // Back and forward follow every selection in the tree, also of the items without a folder.
    void goBackAndForwardFollowPathlessItems() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        CFileTreeCtrl& tree = window.folderTree();
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QVERIFY(tree.SetSelectedPath(file(QStringLiteral("music")), false));
        QVERIFY(idle.wait(10000));
        QAction* back = window.commands().action(ID_TREE_GO_BACK);
        QAction* forward = window.commands().action(ID_TREE_GO_FORWARD);

        tree.setCurrentIndex(tree.treeModel()->specialItem(TIT_COMPUTER));
        tree.setCurrentIndex(tree.treeModel()->specialItem(TIT_NETWORK));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        // Back from Network lands on Computer, which has no folder: forward now has somewhere to go.
        QVERIFY(tree.GoBack());
        QCOMPARE(tree.currentIndex(), QModelIndex(tree.treeModel()->specialItem(TIT_COMPUTER)));
        QVERIFY(forward->isEnabled());
        QVERIFY(back->isEnabled());
    }

    // Add File(s) opens in the music folder the first time, then where a file was last chosen; a
    // remembered folder that is gone falls back to the music folder.
    void addFilesOpensWhereTheUserLastWas() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        const auto openedIn = [&window] {
            QString folder;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                        folder = dialog->directory().absolutePath();
                        dialog->reject();
                    }
            });
            poll.start(20);
            window.commands().action(ID_ADD_FILES)->trigger();
            return folder;
        };
        // The music folder of a user whose desktop names one, here inside the test's folders.
        const QString music = file(QStringLiteral("My Music"));
        QVERIFY(QDir().mkpath(music));
        QFile userDirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_MUSIC_DIR=\"" + QFile::encodeName(music) + "\"\n");
        userDirs.close();
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::MusicLocation), music);
        QCOMPARE(openedIn(), QDir(music).absolutePath());
        LoadingTriggers::rememberDialogFolder(file(QStringLiteral("music")));
        QCOMPARE(openedIn(), QDir(file(QStringLiteral("music"))).absolutePath());
        LoadingTriggers::rememberDialogFolder(file(QStringLiteral("gone")));
        QCOMPARE(openedIn(), QDir(music).absolutePath());
        QVERIFY(userDirs.remove());
    }

    void dropsAddLocalAudioFilesOnce() {
        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        QFile text(file(QStringLiteral("drop/notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file(QStringLiteral("drop/d.wav"))),
                      QUrl::fromLocalFile(file(QStringLiteral("drop/notes.txt"))),
                      QUrl::fromLocalFile(file(QStringLiteral("music")))});
        QVERIFY(Drop(window.fileList(), data));
        QVERIFY(idle.wait(10000));
        // Dropped rows stay in drop order: the file, then the folder walked with its subfolders.
        QCOMPARE(Names(window.fileList()), (QStringList{QStringLiteral("d.wav"), QStringLiteral("a.wav"),
                                                        QStringLiteral("b.wav"), QStringLiteral("c.wav")}));

        // A file already in the list, even by another name of it, is not added again.
        QVERIFY(QFile::link(file(QStringLiteral("drop/d.wav")), file(QStringLiteral("link.wav"))));
        QMimeData again;
        again.setUrls({QUrl::fromLocalFile(file(QStringLiteral("link.wav")))});
        QVERIFY(Drop(window.fileList(), again));
        QVERIFY(idle.wait(10000));
        QCOMPARE(window.fileList().rowCount(), 4);

        // Rows dragged from the list itself, remote addresses, and drops while converting are refused.
        QMimeData ownRows;
        ownRows.setUrls({QUrl::fromLocalFile(file(QStringLiteral("drop/d.wav")))});
        ownRows.setData(DragMarkerFormat, QByteArray());
        QVERIFY(!Drop(window.fileList(), ownRows));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.com/a.mp3"))});
        QVERIFY(!Drop(window.fileList(), remote));
        window.loading().setConverting(true);
        QVERIFY(!Drop(window.fileList(), again));
    }

    void filesFromTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("relative and absolute")
            << QStringList{QStringLiteral("a.wav"), QStringLiteral("../b c.mp3"), QStringLiteral("/x/y.ogg")}
            << QStringList{QStringLiteral("/work/here/a.wav"), QStringLiteral("/work/b c.mp3"),
                           QStringLiteral("/x/y.ogg")};
        QTest::newRow("file addresses, other addresses skipped")
            << QStringList{QStringLiteral("file:///m/%C3%A4%20b.wav"),
                           QStringLiteral("https://example.com/a.mp3")}
            << QStringList{QStringLiteral("/m/\u00e4 b.wav")};
        QTest::newRow("options skipped until --")
            << QStringList{QStringLiteral("--verbose"), QStringLiteral("-x"), QStringLiteral("--"),
                           QStringLiteral("-dash.wav")}
            << QStringList{QStringLiteral("/work/here/-dash.wav")};
    }

    void filesFromTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QCOMPARE(FilesFromArguments(arguments, QStringLiteral("/work/here")), files);
    }

    // A name that is not valid UTF-8 (a Latin-1 byte from an old rip) has no text that names it: given
    // to the program as bytes or as a "file:" address, or dropped, it keeps its bytes in its address,
    // and the list shows the file as an unreadable row with the reason, the byte escaped, in drop order.
    void namesThatAreNotUtf8FromTheCommandLineAndDrops() {
        const QByteArray bytes = "a\xff.wav";
        QCOMPARE(
            FilesFromArguments({QFile::decodeName(bytes), QStringLiteral("b.wav")},
                               QStringLiteral("/work/here"), {bytes, "b.wav"}),
            (QStringList{QStringLiteral("file:///work/here/a%FF.wav"), QStringLiteral("/work/here/b.wav")}));
        QCOMPARE(FilesFromArguments({QStringLiteral("file:///m/a%FF.wav")}, QStringLiteral("/work/here")),
                 QStringList{QStringLiteral("file:///m/a%FF.wav")});

        const QString folder = file(QStringLiteral("latin1"));
        WriteWav(folder + QStringLiteral("/plain.wav"));
        const QByteArray native = QFile::encodeName(folder) + '/' + bytes;
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QString reason = QStringLiteral("File Error: The file name is not valid UTF-8");
        const QString shown = QStringLiteral("a\\xFF.wav");

        ConverterSettings settings = DefaultSettings();
        CKESTODlg window(*m_engine, settings);
        QSignalSpy idle(&window.loading().loader(), &FileLoader::idle);
        window.openFiles(FilesFromArguments({QFile::decodeName(native)}, QDir::currentPath(), {native}));
        QVERIFY(idle.wait(10000));
        QCOMPARE(Names(window.fileList()), QStringList{shown});
        QCOMPARE(window.fileList().entry(0)->unreadableReason, reason);

        QMimeData data;
        data.setUrls(
            {QUrl::fromLocalFile(folder + QStringLiteral("/plain.wav")), QUrl(AddressOfNativePath(native))});
        QVERIFY(Drop(window.fileList(), data));
        QVERIFY(idle.wait(10000));
        // The row it already has is not added again; the file beside it is.
        QCOMPARE(Names(window.fileList()), (QStringList{shown, QStringLiteral("plain.wav")}));
        QVERIFY(!window.fileList().entry(1)->unreadable);

        QMimeData alone;
        alone.setUrls({QUrl(AddressOfNativePath(QFile::encodeName(folder) + "/b\xfe.wav"))});
        const int fd2 = ::open((QFile::encodeName(folder) + "/b\xfe.wav").constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd2 >= 0);
        ::close(fd2);
        QVERIFY(Drop(window.fileList(), alone));
        QVERIFY(idle.wait(10000));
        QCOMPARE(Names(window.fileList()),
                 (QStringList{shown, QStringLiteral("plain.wav"), QStringLiteral("b\\xFE.wav")}));
        QVERIFY(window.fileList().entry(2)->unreadable);
        QCOMPARE(window.fileList().entry(2)->unreadableReason, reason);
        QCOMPARE(window.fileList().cellText(2, ColumnPath), folder + u'/');
        window.close();
    }

    // Files given to the program fill the list in place of the last session's folder; files given
    // while a batch converts wait for its end.
    void givenFilesFillTheList() {
        ConverterSettings settings = DefaultSettings();
        settings.LastFolder = file(QStringLiteral("music"));
        CKESTODlg window(*m_engine, settings);
        window.showWithStoredPlacement({file(QStringLiteral("drop/d.wav"))});
        QTRY_COMPARE(Names(window.fileList()), QStringList{QStringLiteral("d.wav")});
        QTest::qWait(300); // no load of the last folder follows
        QCOMPARE(Names(window.fileList()), QStringList{QStringLiteral("d.wav")});
        QCOMPARE(window.folderTree().GetSelectedPath(), file(QStringLiteral("music")));

        window.loading().setConverting(true);
        window.openFiles({file(QStringLiteral("music/a.wav"))});
        QTest::qWait(100);
        QCOMPARE(window.fileList().rowCount(), 1);
        window.loading().setConverting(false);
        emit window.conversions().conversionEnded();
        QTRY_COMPARE(Names(window.fileList()),
                     (QStringList{QStringLiteral("d.wav"), QStringLiteral("a.wav")}));
        window.close();
    }
};

QTEST_MAIN(TestMainWindowFiles)
#include "tst_main_window_files.moc"
