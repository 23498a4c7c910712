// Loading files into the list: the order and filter of a folder walk, drops, and the loader thread
// with its rows arriving on the user-interface thread, Cancel, a load replacing another, and the
// reader's message boxes shown while the loader waits.
#include "batch/conversion_request.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "filelist/file_entries.h"
#include "filelist/file_loading.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "filelist/view/processing_window.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <sndfile.h>
#include <stdexcept>
#include <utility>

namespace {
// Creates the missing folders first, so a test can name a nested path directly. A failure ends the
// run through qFatal, since a QVERIFY here would leave only this helper and let the test go on
// without its file.
void WriteWavFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    if (!fixture::WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 800))
        qFatal("cannot write %s", qPrintable(path));
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// This overload reads rows as the loading code delivered them; the one below reads what the list
// view holds, in its present order.
QStringList Names(const std::vector<MediaRow>& rows) {
    QStringList names;
    for (const MediaRow& row : rows)
        names << row.cells[ColumnName];
    return names;
}

QStringList Names(const FileListView& list) {
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names << list.cellText(row, ColumnName);
    return names;
}
} // namespace

class TestFileLoader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lives as long as the test object and so outlasts every window and every set of reading
    // contexts that the slots create.
    Mpg123Library m_mpg123;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs a request to its end on the calling thread, without FileLoader, window or sorting. The
    // result shows the bare order in which the walk delivers rows. The sink never asks to stop,
    // and each row is moved out as it arrives.
    std::vector<MediaRow> load(const LoadRequest& request) {
        std::vector<MediaRow> rows;
        LoadSink sink;
        sink.progress = [](const QString&) {};
        sink.keepGoing = [] { return true; };
        sink.addRow = [&](MediaRow&& row) { rows.push_back(std::move(row)); };
        ReadingContexts contexts;
        RunLoad(request, contexts, sink);
        return rows;
    }

    // The order of the members matters. The processing window gets a pointer to the list, and the
    // loader references to both, so they are built in this order and destroyed in reverse, the
    // loader going first.
    struct Window {
        FileListView list;
        CProcessing processing{&list};
        FileLoader loader;
        // Reads with contexts leased from the test's own library, as the window's loads do.
        explicit Window(Mpg123Library&) : Window([] { return std::make_unique<ReadingContexts>(); }) {}
        // The lease is the function that supplies the reading contexts. Passing another one lets a
        // test make that step fail.
        explicit Window(FileLoader::ContextsLease lease) : loader(list, processing, std::move(lease)) {
            list.restoreLayout(std::nullopt, std::nullopt);
        }
    };

    // Records the text, details and icon of every message box, and closes it.
    struct BoxCloser {
        QStringList texts;
        QStringList details;
        QList<QMessageBox::Icon> icons;
        QTimer timer;
        // A modal box would hold the test until somebody answered it. The timer still fires while
        // the box runs its own event loop, and the handler then finds it as the active modal
        // widget.
        BoxCloser() {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    // Everything is read before accept(), because the box may be gone once it has
                    // been closed.
                    texts << box->text();
                    details << box->detailedText();
                    icons << box->icon();
                    box->accept();
                }
            });
            timer.start(20);
        }
    };

    // Walks one folder without its subfolders. The filter is a set of bits: the tests below show 1
    // for WAV, 2 for MP3 and 8 for Ogg, and 15 sets the four lowest.
    static LoadRequest FolderRequest(const QString& folder) {
        return {LoadRequest::Kind::Folder, {folder}, false, FilterExtensions(15)};
    }

private slots:
    // Qt Test calls this once before the other slots, which share these folders and must not
    // change them.
    void initTestCase() {
        // A folder of every kind; the MP3 is made by lame from a WAV.
        WriteWavFile(path(QStringLiteral("music/b.wav")));
        WriteWavFile(path(QStringLiteral("music/a.wav")));
        WriteWavFile(path(QStringLiteral("music/sub/e.wav")));
        WriteWavFile(path(QStringLiteral("music/.hidden/f.wav")));
        const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
        QVERIFY2(!lame.isEmpty(), "lame is needed");
        QVERIFY(RunTool(lame, {QStringLiteral("--quiet"), path(QStringLiteral("music/a.wav")),
                               path(QStringLiteral("music/c.mp3"))}));
        // An Ogg file by extension only. The walk selects by name and does not look inside, so it
        // still counts as a file of the folder.
        WriteBytes(path(QStringLiteral("music/d.ogg")), "OggS not really");
        WriteBytes(path(QStringLiteral("music/notes.txt")), "text");
        // A folder with a file's extension. It must not turn up as a row when MP3 files are
        // listed.
        QDir().mkpath(path(QStringLiteral("music/folder.mp3")));
        // The names are padded to four digits, 0000 to 1499, so that sorting by text gives the
        // same order as counting.
        for (int i = 0; i < 1500; ++i)
            WriteWavFile(path(QStringLiteral("many/%1.wav").arg(i, 4, 10, QLatin1Char('0'))));
    }

    void folderFilesArriveByExtensionThenSubfolders_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("names");
        // All files of one extension come before those of the next, sorted by name within each.
        // Without subfolders e.wav and f.wav are left out.
        QTest::newRow("wav and mp3") << (1 | 2) << false
                                     << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav"),
                                                    QStringLiteral("c.mp3")};
        QTest::newRow("mp3 and ogg, subfolders")
            << (2 | 8) << true << QStringList{QStringLiteral("c.mp3"), QStringLiteral("d.ogg")};
        // The files of a folder come before those of its subfolders, and hidden folders are walked
        // too. f.wav precedes e.wav because the folder .hidden comes before sub; the names are not
        // sorted across folders.
        QTest::newRow("wav, subfolders and hidden ones")
            << 1 << true
            << QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("f.wav"),
                           QStringLiteral("e.wav")};
        // A filter without bits lets nothing through. It does not mean that all files are wanted.
        QTest::newRow("empty filter") << 0 << true << QStringList{};
    }
    void folderFilesArriveByExtensionThenSubfolders() {
        QFETCH(int, filter);
        QFETCH(bool, subfolders);
        QFETCH(QStringList, names);
        const auto rows = load({LoadRequest::Kind::Folder,
                                {path(QStringLiteral("music"))},
                                subfolders,
                                FilterExtensions(filter)});
        QCOMPARE(Names(rows), names);
    }

    void droppedPathsAndChosenFiles() {
        // Dropped: a file of the four formats whatever the filter, folders walked with their
        // subfolders and the filter, other files and missing paths left out.
        const auto dropped =
            load({LoadRequest::Kind::Dropped,
                  {path(QStringLiteral("music/c.mp3")), path(QStringLiteral("music/notes.txt")),
                   path(QStringLiteral("gone.wav")), path(QStringLiteral("music/sub"))},
                  false,
                  FilterExtensions(8)});
        // The filter here admits Ogg only, yet the dropped MP3 is taken. The folder sub yields
        // nothing, because its one file is a WAV and files found by walking do go through the
        // filter.
        QCOMPARE(Names(dropped), QStringList{QStringLiteral("c.mp3")});
        // The request says false for subfolders, but a dropped folder is walked with them all the
        // same, so f.wav and e.wav are included.
        const auto droppedFolder =
            load({LoadRequest::Kind::Dropped, {path(QStringLiteral("music"))}, false, FilterExtensions(1)});
        QCOMPARE(Names(droppedFolder), (QStringList{QStringLiteral("a.wav"), QStringLiteral("b.wav"),
                                                    QStringLiteral("f.wav"), QStringLiteral("e.wav")}));

        // Chosen in the dialog: every file, whatever its extension; missing ones skipped.
        const auto chosen = load({LoadRequest::Kind::Files,
                                  {path(QStringLiteral("music/notes.txt")), path(QStringLiteral("gone.wav")),
                                   path(QStringLiteral("music/c.mp3"))},
                                  false,
                                  {}});
        // Order follows the choice in the dialog, with no grouping by extension. The text file
        // becomes an unreadable row instead of being left out.
        QCOMPARE(Names(chosen), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("c.mp3")}));
        QVERIFY(chosen[0].entry.unreadable);
        QCOMPARE(chosen[1].entry.format, uint8_t(2));
        QVERIFY(chosen[1].entry.duration > 0);
    }

    void loadFillsTheListSortsItAndEndsIdle() {
        Window window(m_mpg123);
        QStringList panes(3);
        QString tooltip1;
        connect(&window.list, &FileListView::paneTextChanged, this,
                [&](int pane, const QString& text, bool) { panes[pane] = text; });
        connect(&window.list, &FileListView::paneTooltipChanged, this,
                [&](int, const QString& text) { tooltip1 = text; });
        // The spy is created before the load starts, so the signal cannot be missed.
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        window.list.setSortOrder({{ColumnName, 0}});

        window.loader.start(FolderRequest(path(QStringLiteral("music"))), {true, true, false});
        // The list is busy as soon as start() returns, before any row has arrived. Code that tests
        // the state right after starting can rely on that.
        QVERIFY(window.list.state() == FileListState::Loading);
        // Waiting runs the event loop, and the rows reach the list through it.
        QVERIFY(idle.wait(10000));
        // The walk delivers a, b, c, d. The list ends up in the descending order chosen before the
        // load, so the rows are sorted as part of loading.
        QCOMPARE(Names(window.list), (QStringList{QStringLiteral("d.ogg"), QStringLiteral("c.mp3"),
                                                  QStringLiteral("b.wav"), QStringLiteral("a.wav")}));
        QVERIFY(window.list.state() == FileListState::Idle);
        QCOMPARE(window.list.totals().fileCount, 4);
        QVERIFY(panes[0].startsWith(QStringLiteral("4 file(s)")));
        // The pane text begins with a space while its tooltip does not. The tooltip comes through
        // a signal of its own, paneTooltipChanged.
        QCOMPARE(panes[1], QStringLiteral(" No file selected"));
        QCOMPARE(tooltip1, QStringLiteral("No file selected"));
        // The value 2 is the arrow for descending order.
        QCOMPARE(window.list.headerImage(ColumnName), 2);
        QVERIFY(!window.list.model()->data(window.list.model()->index(0, 0), Qt::DecorationRole).isNull());
        // Updates must be on when the load ends, or the filled list would not repaint.
        QVERIFY(window.list.updatesEnabled());
        QVERIFY(!window.processing.isVisible());
    }

    void cancelKeepsTheRowsSoFarAndLeavesTheListIdle_data() {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("two threads") << 2;
    }
    void cancelKeepsTheRowsSoFarAndLeavesTheListIdle() {
        QFETCH(int, threads);
        Window window(m_mpg123);
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        LoadRequest request = FolderRequest(path(QStringLiteral("many")));
        request.threads = threads;
        // Cancelled as soon as the first rows arrive: two threads read the whole folder in the 50 ms a
        // polling wait would sleep.
        bool firstRows = true;
        bool cancelled = false;
        connect(window.list.model(), &QAbstractItemModel::rowsInserted, this, [&] {
            // exchange returns the old value and stores false, so only the first batch of rows
            // gets past this line.
            if (!std::exchange(firstRows, false))
                return;
            // The signal comes from inside the model's insertion. The queued call puts the cancel
            // and the state changes off until the insertion has returned to the event loop, so
            // they do not run in the middle of it.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    emit window.processing.cancelRequested();
                    // A list command that puts the list's busy state back afterwards does not
                    // restart the load.
                    window.list.setState(FileListState::Removing);
                    window.list.setState(FileListState::Loading);
                    cancelled = true;
                },
                Qt::QueuedConnection);
        });
        window.loader.start(request, {true, true, true});
        // With the third option set, the processing window is visible as soon as start() returns.
        QVERIFY(window.processing.isVisible());
        QTRY_VERIFY(cancelled);
        // The count is polled instead of calling idle.wait(), which only reacts to a signal still
        // to come. The loader may already have become idle during the check before.
        QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0, 10000);
        QVERIFY(window.list.rowCount() > 0);
        // Fewer than all 1500 rows proves that the load really was cut short; the line above
        // proves that the rows read until then were kept.
        QVERIFY(window.list.rowCount() < 1500);
        // The totals have to match the rows that stayed, not the number the walk would have
        // delivered.
        QCOMPARE(window.list.totals().fileCount, window.list.rowCount());
        QVERIFY(window.list.state() == FileListState::Idle);
        // The rows kept are the first ones of the walk (names that sort as they are walked).
        QCOMPARE(Names(window.list),
                 Names(load(FolderRequest(path(QStringLiteral("many"))))).mid(0, window.list.rowCount()));
    }

    void aSecondLoadReplacesTheFirst() {
        Window window(m_mpg123);
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        QSignalSpy finished(&window.loader, &FileLoader::loadingFinished);
        window.loader.start(FolderRequest(path(QStringLiteral("many"))), {true, true, false});
        // Started while the first load is still under way, with no wait in between. The caller
        // does not have to cancel first.
        window.loader.start(FolderRequest(path(QStringLiteral("music/sub"))), {true, true, false});
        QVERIFY(idle.wait(10000));
        // The replaced load reports its end as well, so loadingFinished comes once for each start.
        // By the time the loader is idle both have been reported.
        QCOMPARE(finished.size(), 2);
        // None of the first folder's rows may be left, including any that were on their way when
        // the second load began.
        QCOMPARE(Names(window.list), QStringList{QStringLiteral("e.wav")});
        QCOMPARE(window.list.totals().fileCount, 1);
    }

    void readerMessagesOfALoadAreShownInOneBoxAtItsEnd_data() {
        QTest::addColumn<int>("broken");
        QTest::newRow("one damaged file") << 1;
        // Thirteen is above the ten messages that the box shows in its text, so three are left to
        // be mentioned by number.
        QTest::newRow("a folder of them") << 13;
    }
    void readerMessagesOfALoadAreShownInOneBoxAtItsEnd() {
        // A WAV that libsndfile refuses comes with a message.
        QFETCH(int, broken);
        QTemporaryDir folder;
        // The names x00, x01 and so on sort before y.wav, which puts the damaged files in the
        // first rows. The length 24 is given explicitly because the bytes contain zeros, at which
        // a plain C string would end.
        for (int i = 0; i < broken; ++i)
            WriteBytes(folder.filePath(QStringLiteral("x%1.wav").arg(i, 2, 10, QLatin1Char('0'))),
                       QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
        WriteWavFile(folder.filePath(QStringLiteral("y.wav")));
        Window window(m_mpg123);
        BoxCloser boxes;
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        window.loader.start(FolderRequest(folder.path()), {true, true, false});
        QVERIFY(idle.wait(10000));
        QTRY_COMPARE(boxes.texts.size(), 1);
        // Gives a second box time to appear. The closer looks every 20 ms, so it would record one
        // within this wait.
        QTest::qWait(100);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.icons, QList<QMessageBox::Icon>{QMessageBox::NoIcon}); // as the reader gives it
        const QString first = QStringLiteral("Error : could not open file : %1")
                                  .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("x00.wav"))));
        QVERIFY2(boxes.texts[0].startsWith(first), qPrintable(boxes.texts[0]));
        if (broken == 1) {
            // A single message is shown exactly as it is, without a count and without details.
            QCOMPARE(boxes.texts[0], first);
            QVERIFY(boxes.details[0].isEmpty());
        } else {
            QCOMPARE(boxes.texts[0].count(QStringLiteral("could not open file")), 10);
            QVERIFY(boxes.texts[0].endsWith(QStringLiteral("3 more message(s) in the details.")));
            // The details repeat all thirteen messages, not just the three that did not fit into
            // the text.
            QCOMPARE(boxes.details[0].count(QStringLiteral("could not open file")), broken);
        }
        // The readable y.wav is the additional row. Damaged files do not stop the load from
        // reaching it.
        QCOMPARE(window.list.rowCount(), broken + 1);
        for (int row = 0; row < broken; ++row)
            QVERIFY(window.list.entry(row)->unreadable);
    }

    // Every unreadable row, whatever made it so, tells why over the whole row when the pointer rests on
    // it; a readable row has no tooltip.
    void everyUnreadableRowTellsWhyInItsTooltip() {
        QTemporaryDir folder;
        WriteBytes(folder.filePath(QStringLiteral("refused.wav")),
                   QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
        WriteBytes(folder.filePath(QStringLiteral("noise.mp3")), QByteArray(4000, 'x'));
        WriteBytes(folder.filePath(QStringLiteral("fake.ogg")), "OggS not really");
        WriteBytes(folder.filePath(QStringLiteral("fake.flac")), "fLaC not really");
        WriteBytes(folder.filePath(QStringLiteral("empty.wma")), {});
        WriteWavFile(folder.filePath(QStringLiteral("good.wav")));
        Window window(m_mpg123);
        BoxCloser boxes;
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        // The filter must let the .flac through along with the other extensions, or the six rows
        // expected below would not arrive.
        window.loader.start({LoadRequest::Kind::Folder, {folder.path()}, false, FilterExtensions(0xFF)},
                            {true, true, false});
        QVERIFY(idle.wait(10000));
        QCOMPARE(window.list.rowCount(), 6);
        // The list must be on screen with a real size, because the cell rectangles and the
        // tooltips used below depend on it.
        window.list.resize(900, 400);
        window.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.list));

        int unreadable = 0;
        for (int row = 0; row < window.list.rowCount(); ++row) {
            const MediaEntry& entry = *window.list.entry(row);
            const QString name = window.list.cellText(row, ColumnName);
            // Two different columns are tried to show that the tooltip belongs to the row and not
            // just to the name cell.
            for (const int column : {int(ColumnName), int(ColumnTitle)}) {
                const QModelIndex cell = window.list.model()->index(row, column);
                // This holds for readable rows too: their reason is empty, and so is their tooltip
                // text.
                QCOMPARE(cell.data(Qt::ToolTipRole).toString(), entry.unreadableReason);
                if (!entry.unreadable)
                    continue;
                QVERIFY2(!entry.unreadableReason.isEmpty(), qPrintable(name));
                // The cell has to be inside the viewport before its rectangle is taken, or the
                // event below would point outside the visible area.
                window.list.scrollTo(cell);
                const QPoint at = window.list.visualRect(cell).center();
                // Stands for the pointer resting on the cell. The event needs the position twice,
                // within the viewport and on the screen, where the tip is shown.
                QHelpEvent help(QEvent::ToolTip, at, window.list.viewport()->mapToGlobal(at));
                QApplication::sendEvent(window.list.viewport(), &help);
                QTRY_VERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), entry.unreadableReason);
                QToolTip::hideText();
            }
            unreadable += entry.unreadable ? 1 : 0;
        }
        // Five of the six files are damaged in different ways; good.wav is the only one without a
        // reason.
        QCOMPARE(unreadable, 5);
    }

    // A FLAC whose CUESHEET tag is no sheet is one row, readable, with the reason in the load's box and
    // over the row; the FLAC beside it with a good sheet is its tracks.
    void unusableSheetInsideAFileIsShown() {
        const QString folder = path(QStringLiteral("sheets inside"));
        WriteWavFile(folder + QStringLiteral("/tone.wav"));
        // A cue sheet counts 75 frames to the second, so 00:00:03 puts the second track 0.04 s
        // into the tone. The WAV name inside the sheet matches no file here, and the tracks are
        // still listed from the FLAC.
        WriteBytes(
            folder + QStringLiteral("/good.txt"),
            "FILE \"x.wav\" WAVE\nTRACK 01 AUDIO\n INDEX 01 00:00:00\nTRACK 02 AUDIO\n INDEX 01 00:00:03\n");
        for (const QString& name : {QStringLiteral("bad"), QStringLiteral("good")}) {
            const QString flac = folder + u'/' + name + QStringLiteral(".flac");
            QVERIFY(RunTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-o"), flac,
                                                     folder + QStringLiteral("/tone.wav")}));
            // The bad file gets a tag whose text is no cue sheet, the good one the contents of
            // good.txt. Apart from the tag both are made from the same tone.
            const QString tag =
                name == QLatin1String("bad")
                    ? QStringLiteral("--set-tag=CUESHEET=nothing of a sheet")
                    : QStringLiteral("--set-tag-from-file=CUESHEET=") + folder + QStringLiteral("/good.txt");
            QVERIFY(RunTool(QStringLiteral("metaflac"), {tag, flac}));
        }
        // The filter admits WAV files as well, so the tone would otherwise show up as a fourth
        // row.
        QVERIFY(QFile::remove(folder + QStringLiteral("/tone.wav")));
        Window window(m_mpg123);
        BoxCloser boxes;
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        window.loader.start({LoadRequest::Kind::Folder, {folder}, false, FilterExtensions(-1)},
                            {true, true, false});
        QVERIFY(idle.wait(10000));
        QStringList names = Names(window.list);
        // The row numbers are looked up before the names are sorted, because afterwards the
        // positions in this list no longer match the rows of the view.
        const int bad = int(names.indexOf(QStringLiteral("bad.flac")));
        const int track = int(names.indexOf(QStringLiteral("01")));
        names.sort();
        QCOMPARE(names,
                 (QStringList{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("bad.flac")}));
        const QString reason =
            QStringLiteral("Cue Error: The file's CUESHEET Vorbis comment cannot be used (the cue "
                           "sheet cannot be parsed), so the file is listed whole");
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(reason), qPrintable(boxes.texts[0]));
        // A reason does not make a row unreadable. This one can be used as a whole file and still
        // shows its reason as a tooltip.
        QVERIFY(!window.list.entry(bad)->unreadable);
        const QAbstractItemModel* model = window.list.model();
        QCOMPARE(model->data(model->index(bad, ColumnName), Qt::ToolTipRole).toString(), reason);
        QVERIFY(model->data(model->index(track, ColumnName), Qt::ToolTipRole).isNull());
    }

    // The same folder loaded again in the same run, nothing in it changed, does not bring its box back; a
    // file that changed brings back its own message, and only its own.
    void theBoxOfAnUnchangedFolderComesOnce() {
        QTemporaryDir folder;
        const QByteArray refused("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24);
        for (const char* name : {"x1.wav", "x2.wav"})
            WriteBytes(folder.filePath(QLatin1String(name)), refused);
        Window window(m_mpg123);
        BoxCloser boxes;
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        // One full load, with the spy emptied first so that it holds only this load's signals. The
        // pause at the end gives a box time to appear and be closed, so that the counts below are
        // final.
        const auto load = [&] {
            idle.clear();
            window.loader.start(FolderRequest(folder.path()), {true, true, false});
            QVERIFY(idle.wait(10000));
            QTest::qWait(200);
        };
        load();
        QCOMPARE(boxes.texts.size(), 1);
        // Both files are reported, but together in a single box.
        QCOMPARE(boxes.texts[0].count(QStringLiteral("could not open file")), 2);
        load();
        // The second load reads the same two files and lists them again, yet no new box has been
        // shown.
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(window.list.rowCount(), 2);

        // The added bytes change both the content and the size. The file is still refused, so it
        // has a message to give again.
        WriteBytes(folder.filePath(QStringLiteral("x2.wav")), refused + "more junk");
        load();
        QCOMPARE(boxes.texts.size(), 2);
        // The comparison is exact: a repeated message for the unchanged x1.wav would make the text
        // longer and fail here.
        QCOMPARE(boxes.texts[1],
                 QStringLiteral("Error : could not open file : %1")
                     .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("x2.wav")))));
    }

    void aFailureOnTheLoadingThreadEndsTheLoadWithAMessage() {
        // The lease throws instead of supplying contexts. An exception that left a thread would
        // end the whole program, so the loader has to catch it and turn it into a message box.
        Window window([]() -> std::unique_ptr<ReadingContexts> { throw std::runtime_error("no contexts"); });
        BoxCloser boxes;
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        window.loader.start(FolderRequest(path(QStringLiteral("music"))), {true, true, false});
        // The idle signal must come after a failure too, or whoever waits for the end of the load
        // would wait forever.
        QVERIFY(idle.wait(10000));
        QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("An Error Occurred While Loading Files!")});
        QCOMPARE(boxes.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        QVERIFY(window.list.state() == FileListState::Idle);
        // Both the list's state and the loader's own are checked, since either one left busy would
        // get in the way of the next load.
        QVERIFY(!window.loader.isLoading());
    }

    // A name that is not valid UTF-8 (a Latin-1 byte from an old rip) decodes with U+FFFD, and that text
    // names no file. The loader still lists the file, as an unreadable row that gives the reason and
    // shows the byte escaped, whether the folder walk finds it or it is dropped by itself; the file
    // beside it loads as ever, and a batch of the list leaves the unreadable row out.
    void namesThatAreNotUtf8AreListedAsUnreadable() {
        const QString folder = path(QStringLiteral("latin1"));
        WriteWavFile(folder + QStringLiteral("/plain.wav"));
        // The same valid WAV under the bad name: only the name makes it unreadable.
        const QByteArray native = QFile::encodeName(folder) + "/a\xff.wav";
        QVERIFY(fixture::CopyUnderRawName(folder + QStringLiteral("/plain.wav"), folder, "a\xff.wav"));
        const QString reason = QStringLiteral("File Error: The file name is not valid UTF-8");
        // The doubled backslash is C++ notation; the list shows a single one, followed by xFF.
        const QString shown = QStringLiteral("a\\xFF.wav");

        Window window(m_mpg123);
        // Descending order puts plain.wav in row 0 and the name starting with a in row 1. The row
        // numbers below depend on it.
        window.list.setSortOrder({{ColumnName, 0}});
        QSignalSpy idle(&window.loader, &FileLoader::idle);
        window.loader.start(FolderRequest(folder), {true, true, false});
        QVERIFY(idle.wait(10000));
        QCOMPARE(Names(window.list), (QStringList{QStringLiteral("plain.wav"), shown}));
        const QAbstractItemModel* model = window.list.model();
        QVERIFY(window.list.entry(1)->unreadable);
        QCOMPARE(window.list.entry(1)->unreadableReason, reason);
        QCOMPARE(window.list.cellText(1, ColumnPath), folder + u'/');
        QCOMPARE(window.list.cellText(1, ColumnType), QStringLiteral("Unknown"));
        // The second file is a copy of the first, so equal size texts show that its size was read
        // from the disk even though its decoded name leads nowhere.
        QCOMPARE(window.list.cellText(1, ColumnSize), window.list.cellText(0, ColumnSize));
        QVERIFY(model->data(model->index(1, ColumnType), FileListModel::UnreadableRole).toBool());
        QCOMPARE(model->data(model->index(1, ColumnName), Qt::ToolTipRole).toString(), reason);
        QVERIFY(model->data(model->index(0, ColumnName), Qt::ToolTipRole).isNull());
        QVERIFY(!window.list.entry(0)->unreadable);
        QVERIFY(window.list.entry(0)->duration > 0);
        // The unreadable row counts among the files of the list, although the batch leaves it out.
        QCOMPARE(window.list.totals().fileCount, 2);

        // The batch takes the readable file only.
        std::vector<ConversionRow> rows;
        // Hands over every row, unreadable ones included. The selection is thus made in
        // BuildConversionRequest and not by the caller.
        for (int row = 0; row < window.list.rowCount(); ++row)
            rows.push_back({window.list.cellText(row, ColumnName), window.list.cellText(row, ColumnPath),
                            window.list.entry(row)});
        ConverterSettings settings = DefaultSettings();
        settings.sameAsSource = true;
        const ConversionRequest request = BuildConversionRequest(rows, settings);
        QCOMPARE(request.tasks.size(), size_t(1));
        QCOMPARE(request.tasks[0].sourcePath, folder + QStringLiteral("/plain.wav"));

        // Dropped by itself: the drop's address keeps the byte that the path's text lost.
        LoadRequest dropped{LoadRequest::Kind::Dropped, {QFile::decodeName(native)}, false, {}};
        // The raw path goes with the decoded path at the same position, one for one. Without it
        // the request would hold only the decoded text, which names no file.
        dropped.nativePaths = {native};
        const auto droppedRows = load(dropped);
        QCOMPARE(Names(droppedRows), QStringList{shown});
        QCOMPARE(droppedRows[0].entry.unreadableReason, reason);
        // The row is checked as the loading code delivers it, before any model has taken it in, so
        // the red type cell is already decided there.
        QVERIFY(droppedRows[0].typeInRed);
    }
};

// The list, the message boxes and the tooltips are widgets, so this main has to create a
// QApplication.
QTEST_MAIN(TestFileLoader)
#include "tst_file_loader.moc"
