// Converting from the main window: Convert, Convert Selected, the double click and the format choices
// turn the list into a batch in the progress window; the outputs are checked with ffprobe.
#include "app/conversion_commands.h"
#include "app/engine_owner.h"
#include "app/loading_triggers.h"
#include "app/main_commands.h"
#include "app/main_menus.h"
#include "app/main_status_bar.h"
#include "app/main_toolbar.h"
#include "app/main_window.h"
#include "batch/task_log_lines.h"
#include "batch/view/conversion_log_view.h"
#include "batch/view/conversion_progress_window.h"
#include "engine/program_folder.h"
#include "filelist/file_entries.h"
#include "filelist/view/file_list_view.h"
#include "filelist/view/file_loader.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/tool_runner.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Drives conversions through the main window's own actions, keys and mouse events, then checks the
// output files, the log and the desktop notices. initTestCase makes four sources once,
// windowWithSources loads them into a fresh window, and RunConversion fires a command, sees the
// progress window through to its end and hands back a BatchRun. The cases share one engine and one
// sources folder, so a case must leave both usable for those after it. Each batch writes to an
// output folder of its own, which lets a case compare the whole folder listing.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// What one command did: whether a progress window opened, how its batch ended and what it logged.
struct BatchRun {
    // Stays 0 when the command was refused; completed is then still false and log empty, so a case
    // that expects a refusal checks this count.
    int windows = 0;
    bool completed = false;
    QStringList log;
};

// Runs `command`, which may open the progress window at once or, for a mouse command, from the event
// loop within `waitMs`; once the batch has ended, takes its log and presses Finish. Returns after the
// window closed.
BatchRun RunConversion(CKESTODlg& window, const std::function<void()>& command, int waitMs = 0) {
    BatchRun run;
    bool closed = false;
    // The handlers are attached while the creation signal is being delivered, so they are in place
    // even when the command opens the window and starts the batch before it returns.
    const auto opened = QObject::connect(
        &window.conversions(), &ConversionCommands::progressWindowCreated, [&](CConvProg* progress) {
            ++run.windows;
            QObject::connect(progress, &QDialog::finished, [&closed] { closed = true; });
            QObject::connect(progress, &CConvProg::batchEnded, progress, [&run, progress](bool completed) {
                run.completed = completed;
                // The lines are copied now because the log view belongs to the progress window,
                // which is about to close.
                const auto* log = progress->findChild<ConversionLogView*>();
                for (int i = 0; i < log->topLevelItemCount(); ++i)
                    run.log << log->topLevelItem(i)->text(ConversionLogView::ColumnText);
                // The click waits for the next turn of the event loop, so the window is not closed
                // from inside its own batchEnded signal. With progress as the context, the call is
                // dropped if the window has gone by then. The button is found by its text: if the
                // label changes, nothing is pressed and the wait below runs to its limit.
                QTimer::singleShot(0, progress, [progress] {
                    for (QPushButton* button : progress->findChildren<QPushButton*>())
                        if (button->text() == QStringLiteral("Finish"))
                            button->click();
                });
            });
        });
    command();
    // This waits for the opening alone. When no window is expected, the full waitMs passes before
    // the count can be taken as 0.
    if (waitMs > 0)
        (void)QTest::qWaitFor([&run] { return run.windows > 0; }, waitMs);
    // The 60 seconds cover the whole batch as well as the closing. A timeout gives a warning and
    // not a failure, so callers still have to check the returned run.
    if (run.windows > 0 && !QTest::qWaitFor([&closed] { return closed; }, 60000))
        qWarning("the progress window did not close");
    // The handler refers to run and closed, which end with this call. Left connected, a later
    // command on the same window would write to locals that no longer exist.
    QObject::disconnect(opened);
    return run;
}

// The codec and the duration of an audio file, as ffprobe reads it; empty when it cannot.
struct Probe {
    QString codec;
    double seconds = 0;
};
Probe ProbeFile(const QString& path) {
    QProcess ffprobe;
    // Asks for the first audio stream's codec and the container's duration, printed as bare
    // key=value lines without section headings.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    ffprobe.waitForFinished(30000);
    Probe probe;
    // For example, "codec_name=mp3" sets codec to "mp3" and "duration=2.04" sets seconds to 2.04.
    // If ffprobe did not start or could not read the file, no line matches and the fields keep
    // their empty and zero defaults.
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("codec_name=")))
            probe.codec = line.section(u'=', 1);
        else if (line.startsWith(QStringLiteral("duration=")))
            probe.seconds = line.section(u'=', 1).toDouble();
    }
    return probe;
}

// Sorted by name, so a listing can be compared with a fixed list. A folder that does not exist
// gives an empty list, the same as an empty folder.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The rectangle is in viewport coordinates, so clicks at its centre must be sent to
// list.viewport(). An unknown name gives a null rectangle.
QRect RowRect(FileListView& list, const QString& name) {
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.cellText(row, ColumnName) == name)
            return list.visualRect(list.model()->index(row, ColumnName));
    return {};
}

void SelectOnly(FileListView& list, const QString& name) {
    // Earlier selections are cleared first; without this, rows picked by a previous step would be
    // converted too.
    list.SetAllRowStates(ROW_SELECTED, 0);
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.cellText(row, ColumnName) == name)
            list.SetRowStates(row, ROW_SELECTED | ROW_FOCUSED);
}

} // namespace

// The desktop's notification service, as far as the program uses it, on the test's own session bus.
class NotificationListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList notices; // "summary|body" of each notification

public slots:
    // The parameter types make up the D-Bus signature of the exported method, so they must stay as
    // they are even where a value is unused. The returned id counts from 1, since 0 is not a valid
    // notification id.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        notices << summary + u'|' + body;
        return uint(notices.size());
    }
    // A client may leave out the body for a service that does not list it, and the expected
    // notices compare the body.
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
};

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the case of the same name. The declaration order therefore matters
// wherever a case changes the shared engine.
class TestConversionCommands : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made once in initTestCase and lent to each window by reference. The windows are locals of
    // the cases, so they are gone before the engine is.
    std::unique_ptr<EngineOwner> m_engine;
    QString m_sources;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A main window whose list holds the four sources (and `extra` paths), loaded as a user's drop.
    std::unique_ptr<CKESTODlg> windowWithSources(ConverterSettings& settings, const QStringList& extra = {}) {
        // The window works on the caller's settings object: a format chosen in the window shows up
        // in it. The settings must therefore outlive the window, which is why the cases declare
        // them first.
        auto window = std::make_unique<CKESTODlg>(*m_engine, settings);
        QStringList paths;
        for (const QString& name : FilesIn(m_sources))
            paths << m_sources + u'/' + name;
        paths << extra;
        // The reader tells about a file it cannot read in a message box; it is closed here.
        QTimer closer;
        // A modal box runs an event loop of its own inside the load, and the timer goes on firing
        // there. Without it the box would wait for a user.
        connect(&closer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        closer.start(10);
        window->loading().loadDroppedPaths(paths);
        FileListView& list = window->fileList();
        // On failure the QTRY macro does a plain return, which a function returning a pointer
        // cannot have, so it sits in a lambda. After a timeout the failure is recorded but the
        // window is still returned. A file that cannot be read also keeps a row, so the row count
        // must reach the number of paths: with two extra files, 4 + 2 = 6.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(list.rowCount() == paths.size() &&
                                         !window->loading().loader().isLoading() &&
                                         !QApplication::activeModalWidget(),
                                     20000);
        }();
        return window;
    }

    ConverterSettings settingsInto(const QString& folder) {
        // Turning sameAsSource off sends the outputs to OutputFolder and keeps the sources folder
        // as it was made. The folder is not created here; the conversion has to do that, and the
        // failing notification row depends on it.
        ConverterSettings settings = DefaultSettings();
        settings.sameAsSource = false;
        settings.OutputFolder = path(folder) + u'/';
        return settings;
    }

private slots:
    void initTestCase() {
        // Set before anything reads the settings, so the user's own configuration is neither read
        // nor changed.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        QVERIFY(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll")));
        m_engine = std::make_unique<EngineOwner>();
        // A failure in initTestCase makes QtTest skip the cases, so none of them runs on an engine
        // that did not start.
        QVERIFY(CheckEngineStartup(*m_engine));
        InitialiseSettings([](const QString& text) { QFAIL(qPrintable(text)); });

        // Two seconds of a tone in each source format, made by the independent tools.
        m_sources = path(QStringLiteral("sources"));
        QDir().mkpath(m_sources);
        // The WAV comes first because the other three sources are encoded from it, which gives all
        // four the same length.
        const QString wav = m_sources + QStringLiteral("/w.wav");
        QVERIFY(RunTool(QStringLiteral("sox"),
                        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                         QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                         QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("2"),
                         QStringLiteral("sine"), QStringLiteral("440")}));
        // The names differ before the extension as well as after it. Converted to one format in
        // one folder, they become m, o, w and x with the same extension and do not overwrite each
        // other.
        const std::pair<const char*, QStringList> encodings[] = {
            {"m.mp3",
             {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
              QStringLiteral("128k")}},
            {"o.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
            {"x.wma",
             {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-b:a"),
              QStringLiteral("128k")}},
        };
        for (const auto& [name, codec] : encodings)
            QVERIFY(RunTool(
                QStringLiteral("ffmpeg"),
                QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav} +
                    codec + QStringList{m_sources + u'/' + QLatin1String(name)}));
    }

    // Each row ties a menu command to the extension of its outputs, the codec name ffprobe reports
    // and the start of the status pane's text. Codec and extension can differ: an ogg file is
    // expected to hold vorbis.
    void convertsEveryFormatChosenFromTheFormatMenu_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("summary");
        QTest::newRow("WAV") << int(ID_FORMAT_WAV) << "wav"
                             << "pcm_s16le"
                             << "  WAV:";
        QTest::newRow("MP3") << int(ID_FORMAT_MP3) << "mp3"
                             << "mp3"
                             << "  MP3:";
        QTest::newRow("OGG") << int(ID_FORMAT_OGG) << "ogg"
                             << "vorbis"
                             << "  OGG:";
        QTest::newRow("WMA") << int(ID_FORMAT_WMA) << "wma"
                             << "wmav2"
                             << "  WMA:";
    }

    void convertsEveryFormatChosenFromTheFormatMenu() {
        QFETCH(int, command);
        QFETCH(QString, extension);
        QFETCH(QString, codec);
        QFETCH(QString, summary);
        const QString out = QStringLiteral("out-") + extension;
        ConverterSettings settings = settingsInto(out);
        // Starts from a format other than the one under test, so the command has to make a real
        // change: the WAV row starts at MP3 and the other rows start at WAV.
        settings.output.outputFormat = command == ID_FORMAT_WAV ? AudioFormat::Mp3 : AudioFormat::Wav;
        auto window = windowWithSources(settings);
        // Config.ini is read before the command and again after the batch. If it cannot be opened
        // here the copy is empty, and the second opening has to succeed for the case to pass.
        QFile config(ConfigFilePath());
        const QByteArray configBefore = config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
        config.close();

        window->commands().action(CommandId(command))->trigger();
        QVERIFY(window->statusPanes().paneText(2).startsWith(summary));
        QCOMPARE(window->toolBar().formatImageName(), QStringLiteral("format-") + extension);
        // Built without a parent, so the unique_ptr owns the menu. Its entries are the window's
        // own actions, which is why they can be compared by pointer.
        std::unique_ptr<QMenu> menu(
            CreateFormatMenu(window->commands(), settings.output.outputFormat, nullptr));
        // Checks both directions: the chosen format is ticked and every other entry is not.
        for (QAction* item : menu->actions())
            QCOMPARE(item->isChecked(), item == window->commands().action(CommandId(command)));

        const BatchRun run =
            RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        QCOMPARE(run.windows, 1);
        QVERIFY2(run.completed, qPrintable(run.log.join(u'\n')));
        const QStringList expected{QStringLiteral("m.") + extension, QStringLiteral("o.") + extension,
                                   QStringLiteral("w.") + extension, QStringLiteral("x.") + extension};
        QCOMPARE(FilesIn(path(out)), expected);
        for (const QString& name : expected) {
            const Probe probe = ProbeFile(path(out) + u'/' + name);
            QCOMPARE(probe.codec, codec);
            // Lossy encoders work in whole frames and may add padding, so the length is allowed to
            // differ by less than 0.15 seconds: 2.04 passes and 2.2 does not.
            QVERIFY2(qAbs(probe.seconds - 2.0) < 0.15,
                     qPrintable(name + u' ' + QString::number(probe.seconds)));
        }
        // The choice holds for the next batch only; Config.ini is left as it was.
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), configBefore);
        // The sources are untouched.
        QCOMPARE(FilesIn(m_sources), (QStringList{QStringLiteral("m.mp3"), QStringLiteral("o.ogg"),
                                                  QStringLiteral("w.wav"), QStringLiteral("x.wma")}));
    }

    // Copy Lossy Files As They Are, from the window: the MP3, Ogg Vorbis and WMA sources are copied byte
    // for byte as the list read them, the WAV source converted.
    void copiesLossySourcesAsTheyAre() {
        ConverterSettings settings = settingsInto(QStringLiteral("lossy-copies"));
        // No source is FLAC, so the extension alone tells a copy from a conversion: m.mp3 keeps
        // its name while w.wav becomes w.flac.
        settings.output.outputFormat = AudioFormat::Flac;
        settings.lossySources = ConverterSettings::CopyLossy;
        auto window = windowWithSources(settings);
        const BatchRun run =
            RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        QVERIFY2(run.completed, qPrintable(run.log.join(u'\n')));
        const QString out = path(QStringLiteral("lossy-copies"));
        QCOMPARE(FilesIn(out), (QStringList{QStringLiteral("m.mp3"), QStringLiteral("o.ogg"),
                                            QStringLiteral("w.flac"), QStringLiteral("x.wma")}));
        // An unreadable file gives empty bytes. The listing above has already shown that the
        // copies exist.
        const auto bytes = [](const QString& file) {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        for (const QString& name :
             {QStringLiteral("m.mp3"), QStringLiteral("o.ogg"), QStringLiteral("x.wma")})
            QVERIFY2(bytes(out + u'/' + name) == bytes(m_sources + u'/' + name), qPrintable(name));
        QCOMPARE(ProbeFile(out + QStringLiteral("/w.flac")).codec, QStringLiteral("flac"));
        QCOMPARE(run.log.filter(QStringLiteral("Copied as it is (lossy source): ")).size(), 3);
    }

    void convertSelectedAndTheDoubleClickTakeTheSelection() {
        ConverterSettings settings = settingsInto(QStringLiteral("selected"));
        settings.output.outputFormat = AudioFormat::Wav;
        auto window = windowWithSources(settings);
        window->show();
        // The mouse and key events below need a window that is really on the screen, with its rows
        // laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        FileListView& list = window->fileList();

        SelectOnly(list, QStringLiteral("o.ogg"));
        BatchRun run =
            RunConversion(*window, [&] { window->commands().action(ID_CONVERT_SELECTED)->trigger(); });
        QVERIFY(run.completed);
        QCOMPARE(FilesIn(path(QStringLiteral("selected"))), QStringList{QStringLiteral("o.wav")});

        // Enter on a row converts nothing; a double click converts that row.
        SelectOnly(list, QStringLiteral("m.mp3"));
        list.setFocus();
        // The key could act later from the event loop, so 300 ms are allowed before the count of 0
        // is believed.
        run = RunConversion(
            *window, [&] { QTest::keyClick(&list, Qt::Key_Return); }, 300);
        QCOMPARE(run.windows, 0);
        const QRect rect = RowRect(list, QStringLiteral("x.wma"));
        run = RunConversion(
            *window,
            [&] {
                // The single click comes first, as it does for a user, and moves the selection
                // from m.mp3 to x.wma. The listing afterwards shows x.wav and no m.wav, so the
                // clicked row was converted and not the one selected earlier.
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
            },
            5000);
        QVERIFY(run.completed);
        QCOMPARE(FilesIn(path(QStringLiteral("selected"))),
                 (QStringList{QStringLiteral("o.wav"), QStringLiteral("x.wav")}));
    }

    // Rows of files that are gone leave the list first; unreadable rows are skipped; with nothing left to
    // convert, or while the list is busy, no window opens.
    void onlyReadableRowsOfExistingFilesBecomeTasks() {
        QFile broken(path(QStringLiteral("broken.mp3")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Every byte is 0x55, so the 0xFF that begins an MP3 frame does not occur and the file
        // cannot be read as audio.
        broken.write(QByteArray(4096, '\x55'));
        broken.close();
        const QString gone = path(QStringLiteral("gone.wav"));
        // The file has to exist while the list loads so that it gets a row; it is removed
        // afterwards, leaving a row without a file.
        QVERIFY(QFile::copy(m_sources + QStringLiteral("/w.wav"), gone));
        ConverterSettings settings = settingsInto(QStringLiteral("readable"));
        settings.output.outputFormat = AudioFormat::Wav;
        auto window = windowWithSources(settings, {broken.fileName(), gone});
        FileListView& list = window->fileList();
        QVERIFY(QFile::remove(gone));

        // With nothing selected there is nothing to convert, yet the command still drops the row
        // of the missing file: 6 rows become 5.
        list.SetAllRowStates(ROW_SELECTED, 0);
        BatchRun run =
            RunConversion(*window, [&] { window->commands().action(ID_CONVERT_SELECTED)->trigger(); });
        QCOMPARE(run.windows, 0);
        QCOMPARE(list.rowCount(), 5); // the missing file's row left the list

        // The broken file exists, so its row stays in the list, but it does not become a task even
        // when it is the only one selected.
        SelectOnly(list, QStringLiteral("broken.mp3"));
        run = RunConversion(*window, [&] { window->commands().action(ID_CONVERT_SELECTED)->trigger(); });
        QCOMPARE(run.windows, 0);

        // Stands in for a load in progress. The state is put back before the next step, which
        // needs an idle list.
        list.setState(FileListState::Loading);
        run = RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        list.setState(FileListState::Idle);
        QCOMPARE(run.windows, 0);

        // The same command now runs over the whole list: of 5 rows the broken one is skipped,
        // which leaves 4 tasks and 4 outputs.
        run = RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        QVERIFY(run.completed);
        QCOMPARE(run.log.count(QStringLiteral("Start a new converting task.")), 4);
        QCOMPARE(FilesIn(path(QStringLiteral("readable"))).size(), 4);

        // A load that another replaced is still ending, with the other waiting to start: the list
        // reads idle, yet no batch may start under the rows still to come.
        FileLoader& loader = window->loading().loader();
        const LoadRequest folder{LoadRequest::Kind::Folder, {m_sources}, false, FilterExtensions(15)};
        // The two starts follow each other with no event loop between them, so the first load has
        // no chance to report its end before the second is asked for.
        loader.start(folder, {false, true, false});
        loader.start(folder, {false, true, false});
        QVERIFY(list.isIdle() && loader.isLoading());
        run = RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        QCOMPARE(run.windows, 0);
        // Lets the pending load finish before the window and its loader are destroyed at the end
        // of the case.
        QTRY_VERIFY_WITH_TIMEOUT(!loader.isLoading(), 20000);
    }

    // When a batch ends while the user looks at another window, the desktop is told how it went; not
    // when the progress window is the active one.
    void batchEndIsNotifiedWhenTheWindowIsNotLookedAt_data() {
        QTest::addColumn<bool>("progressActive");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("finished, looked elsewhere")
            << false << false << QStringList{QStringLiteral("Conversion finished|4 files converted.")};
        QTest::newRow("failed, looked elsewhere")
            << false << true << QStringList{QStringLiteral("Conversion failed|Could not convert m.mp3.")};
        QTest::newRow("finished, progress window active") << true << false << QStringList{};
    }

    void batchEndIsNotifiedWhenTheWindowIsNotLookedAt() {
        QFETCH(bool, progressActive);
        QFETCH(bool, fails);
        QFETCH(QStringList, notices);
        // A named connection of its own, apart from the default session connection, so the
        // listener takes part in the bus as a separate client.
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
        if (!bus.isConnected())
            QSKIP("no session bus of the test's own (run through ctest, which starts one)");
        NotificationListener listener;
        // The object is registered before the service name, so a call that arrives as soon as the
        // name appears finds it. Taking the name fails if another notification service already
        // holds it.
        QVERIFY(bus.registerObject(kNotificationsPath, &listener, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kNotifications));
        // Runs on every way out, including the early return of a failed check. The next row can
        // then take the name again, and the object is withdrawn before listener is destroyed.
        const auto unregister = qScopeGuard([&bus] {
            bus.unregisterService(kNotifications);
            bus.unregisterObject(kNotificationsPath);
        });

        // Makes a folder name from the row's tag: "failed, looked elsewhere" becomes
        // "failed,-looked-elsewhere" and, without the comma, "notified-failed-looked-elsewhere".
        const QString out = QStringLiteral("notified-") +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        if (fails) {
            QFile blocker(path(out));
            QVERIFY(blocker.open(QIODevice::WriteOnly)); // the output folder cannot be made
        }
        ConverterSettings settings = settingsInto(out);
        settings.output.outputFormat = AudioFormat::Wav;
        // One job at a time takes the files in list order, so the failure notice can be expected
        // to name m.mp3.
        settings.jobs = 1;
        auto window = windowWithSources(settings);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        connect(&window->conversions(), &ConversionCommands::progressWindowCreated, this,
                [&](CConvProg* progress) {
                    // The user is elsewhere: the main window, not the progress window, has the focus.
                    QWidget* active = progressActive ? static_cast<QWidget*>(progress) : window.get();
                    // The progress window may take the focus when it opens, so the wanted window
                    // is made active again at each change of the progress title, while the batch
                    // is still running.
                    connect(progress, &QDialog::windowTitleChanged, active,
                            [active] { QApplication::setActiveWindow(active); });
                });
        const BatchRun run =
            RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        QCOMPARE(run.completed, !fails);
        // An empty list would match at once, before a wrong notice had time to arrive, so this row
        // waits first. The other rows are retried until their notice comes.
        if (notices.isEmpty())
            QTest::qWait(300);
        QTRY_COMPARE(listener.notices, notices);
    }

    // Runs last: it releases the engine's sample buffers, as start-up does on a Korean system locale.
    void koreanLocaleRefusesWithOneMessage() {
        ConverterSettings settings = settingsInto(QStringLiteral("korean"));
        auto window = windowWithSources(settings);
        m_engine->buffers.release();
        QStringList messages;
        // Records each box before closing it, so the comparison below would also show a second
        // message or a different text. The window owns the timer.
        auto* answer = new QTimer(window.get());
        connect(answer, &QTimer::timeout, [&messages] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        answer->start(5);
        const BatchRun run =
            RunConversion(*window, [&] { window->commands().action(ID_CONVERT)->trigger(); });
        QCOMPARE(run.windows, 0);
        QCOMPARE(messages, QStringList{tasklog::kNoSampleBuffers});
        // Holds whether the output folder was left empty or was not made at all.
        QVERIFY(FilesIn(path(QStringLiteral("korean"))).isEmpty());
    }
};

// Both Q_OBJECT classes are defined in this source file, so the moc output has to be included
// after them.
QTEST_MAIN(TestConversionCommands)
#include "tst_conversion_commands.moc"
