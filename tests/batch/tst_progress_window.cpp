// The progress window: its figures from a clock the test sets, the numbered and coloured log, and real
// batches paused, cancelled, failing and finished, with the reports of stages that outlive the window.
#include "batch/view/conversion_log_view.h"
#include "batch/view/conversion_progress_window.h"
#include "batch/view/path_label.h"
#include "tests/batch/progress_window_helpers.h"
#include "tests/support/recording_shell.h"
#include "tests/support/wav_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>
#include <sndfile.h>

using namespace fixture;

namespace {

// A label that is not found gives a marker text with its name, so a comparison fails with a
// readable message instead of on a null pointer.
QString Label(const CConvProg& window, const char* name) {
    const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Hidden buttons are listed too. The tests compare the whole list, so both the order and the set
// of buttons matter.
QStringList ButtonTexts(const CConvProg& window) {
    QStringList texts;
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

struct LogRow {
    QString number;
    QString text;
    QColor color;
    QColor background;
};

std::vector<LogRow> LogRows(const CConvProg& window) {
    const auto* log = window.findChild<ConversionLogView*>();
    std::vector<LogRow> rows;
    for (int i = 0; i < log->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = log->topLevelItem(i);
        rows.push_back({item->text(ConversionLogView::ColumnNumber),
                        item->text(ConversionLogView::ColumnText),
                        item->foreground(ConversionLogView::ColumnText).color(),
                        item->background(ConversionLogView::ColumnText).color()});
    }
    return rows;
}

// Answers the next message box that opens with `answer`, after `whileOpen` had a look.
void AnswerNextBox(QMessageBox::StandardButton answer,
                   std::function<void(const QMessageBox&)> whileOpen = {}) {
    // On the heap, as the helper returns before any box is open. The timer then polls every 5 ms
    // from whichever event loop runs, including the one a modal box runs itself.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, whileOpen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The look comes before the click, while the box is still open and the batch is in the
        // state it has during the question. An empty function is skipped.
        if (whileOpen)
            whileOpen(*box);
        // Stopped before the click, so that one call answers one box. deleteLater is needed
        // because this code runs in the timer's own signal.
        timer->stop();
        timer->deleteLater();
        box->button(answer)->click();
    });
    timer->start();
}

} // namespace

// Each test builds its own batch and window; they share the temporary folder, the long fixture and
// the log's running number, which goes on from window to window.
class TestProgressWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_longSource;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A batch converting the long fixture to Ogg Vorbis `count` times into `folder`: long enough to be
    // paused or cancelled while it runs.
    std::shared_ptr<ConversionBatch> longBatch(const QString& folder, int count = 1) {
        OutputSettings settings;
        settings.outputFormat = AudioFormat::Ogg;
        auto batch = EmptyBatch();
        for (int i = 1; i <= count; ++i) {
            batch->tasks.push_back(MakeWavTask(
                m_longSource, path(QStringLiteral("%1/long%2.ogg").arg(folder).arg(i)), settings));
            batch->control->samplesTotal += batch->tasks.back().totalOutputSamples;
        }
        batch->control->settings = settings;
        batch->control->buffers = std::make_shared<SampleBuffers>();
        return batch;
    }

    // Shows the window and waits until its worker converts the first task.
    static void startAndWaitForFirstTask(CConvProg& window, const std::shared_ptr<ConversionBatch>& batch) {
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(),
                                  QStringLiteral("Converting 1/%1").arg(batch->tasks.size()), 5000);
    }

private slots:
    // Runs once before the tests. The store's location and the application's names have to be set
    // before the first window is created, or its placement could go to the user's own store.
    void initTestCase() {
        // The window keeps its placement in the user's store: a private one here.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        m_longSource = path(QStringLiteral("long.wav"));
        QVERIFY(WriteToneWav(m_longSource, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 180));
    }

    void figuresFollowTheClock_data() {
        QTest::addColumn<float>("filePercent");
        QTest::addColumn<int>("fileMs");
        QTest::addColumn<float>("batchPercent");
        QTest::addColumn<int>("batchMs");
        // Elapsed is the clock minus the start, speed is converted seconds over elapsed, and the
        // time left is elapsed * (100 - percent) / percent. In the first row the file has 20 / 10
        // = 2.00x and 10 * 50 / 50 = 10 s left, the batch 60 / 30 = 2.00x and 30 * 75 / 25 = 90 s
        // left.
        QTest::addColumn<QStringList>("expected"); // done, speed, elapsed, eta; file then batch
        // Seconds converted: 20 in the file, 60 in the batch.
        QTest::newRow("half after 10 s")
            << 50.0f << 10000 << 25.0f << 30000
            << QStringList{QStringLiteral("50.00%"),   QStringLiteral("  2.00x"), QStringLiteral("00:00:10"),
                           QStringLiteral("00:00:10"), QStringLiteral("25.00%"),  QStringLiteral("  2.00x"),
                           QStringLiteral("00:00:30"), QStringLiteral("00:01:30")};
        // File: 10 * 75 / 25 = 30 s left. Batch: 60 / 3600 = 0.0167, rounded to 0.02x, and 10 % in
        // one hour leaves nine hours.
        QTest::newRow("a quarter after 10 s")
            << 25.0f << 10000 << 10.0f << 3600000
            << QStringList{QStringLiteral("25.00%"),   QStringLiteral("  2.00x"), QStringLiteral("00:00:10"),
                           QStringLiteral("00:00:30"), QStringLiteral("10.00%"),  QStringLiteral("  0.02x"),
                           QStringLiteral("01:00:00"), QStringLiteral("09:00:00")};
        // 180 % is capped at 100 %, which leaves no time. In the batch 0.1 % took one hour, so
        // 99.9 / 0.1 = 999 hours are left: the hour field grows to three digits and does not wrap.
        QTest::newRow("above 100 and hours past 99")
            << 180.0f << 5000 << 0.1f << 3600000
            << QStringList{QStringLiteral("100.00%"),  QStringLiteral("  4.00x"),  QStringLiteral("00:00:05"),
                           QStringLiteral("00:00:00"), QStringLiteral(" 0.10%"),   QStringLiteral("  0.02x"),
                           QStringLiteral("01:00:00"), QStringLiteral("999:00:00")};
        // So early, 20 seconds over 0.1 s would read as 200x; the speed stays at 0.00x, without
        // the padding of the other rows.
        QTest::newRow("within 0.1 s of the start")
            << 50.0f << 100 << 50.0f << 100
            << QStringList{QStringLiteral("50.00%"),   QStringLiteral("0.00x"),   QStringLiteral("00:00:00"),
                           QStringLiteral("00:00:00"), QStringLiteral("50.00%"),  QStringLiteral("0.00x"),
                           QStringLiteral("00:00:00"), QStringLiteral("00:00:00")};
    }

    void figuresFollowTheClock() {
        QFETCH(float, filePercent);
        QFETCH(int, fileMs);
        QFETCH(float, batchPercent);
        QFETCH(int, batchMs);
        QFETCH(QStringList, expected);

        auto batch = EmptyBatch();
        CConvProg window(Session(batch), {});
        const uint32_t now = 0xFFFFF000u; // the tick count wraps between the starts and now
        // The clock stands still at `now`, so each elapsed time is exactly the milliseconds of the
        // row and does not depend on how long the test takes.
        window.setClock([now] { return now; });
        batch->taskStartTick = now - uint32_t(fileMs);
        batch->batchStartTick = now - uint32_t(batchMs);
        batch->control->secondsDoneFile = 20;
        batch->control->secondsDoneTotal = 60;
        // Set by hand, since this window is never shown. Without it the reports would be ignored,
        // as the next test checks.
        batch->control->running = true;
        // Ten reports: the times follow exactly one of them, whatever the count so far.
        for (int i = 0; i < 10; ++i)
            window.observer()->ReportProgress(filePercent, batchPercent, false);
        // With `false` the reporting call does not wait for the window; this delivers the reports
        // posted to it before the labels are read.
        QCoreApplication::sendPostedEvents(&window);

        // Reports that come close together are painted together, a moment later.
        const auto shown = [&window] {
            return QStringList{Label(window, "fileDone"),     Label(window, "fileSpeed"),
                               Label(window, "fileElapsed"),  Label(window, "fileEta"),
                               Label(window, "totalDone"),    Label(window, "totalSpeed"),
                               Label(window, "totalElapsed"), Label(window, "totalEta")};
        };
        QTRY_COMPARE(shown(), expected);
    }

    // `running` is never set here, so the report of 40 % leaves the label at its first text.
    void reportsAreIgnoredOnceTheBatchStopped() {
        auto batch = EmptyBatch();
        CConvProg window(Session(batch), {});
        window.observer()->ReportProgress(40, 40, false);
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(Label(window, "fileDone"), QStringLiteral("0.00%"));
    }

    // The number counter outlives the window, so tests that ran earlier may have moved it on. The
    // checks therefore compare numbers with each other and never with a fixed value.
    void logNumbersContinueAcrossClearAndBatches() {
        QString lastNumber;
        {
            CConvProg first(Session(EmptyBatch()), {});
            first.observer()->postLog(QStringLiteral("one"), LOG_INFO);
            first.observer()->postLog(QStringLiteral("two"), LOG_ERROR);
            first.observer()->postLog(QStringLiteral("three"), LOG_INFO);
            // Lines that come together go into the list together, a moment later.
            QTRY_COMPARE(LogRows(first).size(), size_t(3));
            // Copied before Clear, because the last number is needed after the items are gone.
            const std::vector<LogRow> rows = LogRows(first);
            QCOMPARE(rows[1].text, QStringLiteral("two"));
            // The level chooses the text colour, blue for LOG_INFO and red for LOG_ERROR; the
            // background differs by position, white for the first row and tinted for the second.
            QCOMPARE(rows[0].color, QColor(Qt::blue));
            QCOMPARE(rows[1].color, QColor(Qt::red));
            QCOMPARE(rows[0].background, QColor(0xFF, 0xFF, 0xFF));
            QCOMPARE(rows[1].background, QColor(0xF3, 0xF5, 0xFC));
            QCOMPARE(rows[1].number.toInt() + 1, rows[2].number.toInt());
            QVERIFY(rows[0].number.endsWith(u' '));
            QVERIFY(rows[0].number.size() >= 4);

            Button(first, QStringLiteral("Clear"))->click();
            QVERIFY(LogRows(first).empty());
            first.observer()->postLog(QStringLiteral("after clear"), LOG_INFO);
            QTRY_COMPARE(LogRows(first).size(), size_t(1));
            QCOMPARE(LogRows(first)[0].number.toInt(), rows[2].number.toInt() + 1);
            QCOMPARE(LogRows(first)[0].background, QColor(0xFF, 0xFF, 0xFF));
            lastNumber = LogRows(first)[0].number;
        }
        CConvProg second(Session(EmptyBatch()), {});
        second.observer()->postLog(QStringLiteral("next batch"), LOG_INFO);
        QTRY_COMPARE(LogRows(second).size(), size_t(1));
        // %03d pads to three digits and the blank follows: after "004 " comes "005 ".
        QCOMPARE(LogRows(second)[0].number, QString::asprintf("%03d ", lastNumber.toInt() + 1));
    }

    void completedBatchOffersItsOutputFolder_data() {
        QTest::addColumn<bool>("sameAsSource");
        QTest::newRow("output folder") << false;
        QTest::newRow("same as source") << true;
    }

    void completedBatchOffersItsOutputFolder() {
        QFETCH(bool, sameAsSource);
        const QString folder = RowPath(m_dir.path(), QString());
        const QString source = path(QStringLiteral("short.wav"));
        QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050));
        auto batch = EmptyBatch();
        for (const char* name : {"/a.wav", "/b.wav"}) {
            batch->tasks.push_back(MakeWavTask(source, folder + QLatin1String(name), WavSettings()));
            batch->control->samplesTotal += batch->tasks.back().totalOutputSamples;
        }
        batch->control->settings = WavSettings();
        batch->control->buffers = std::make_shared<SampleBuffers>();

        CConvProg window(Session(batch), {sameAsSource, folder});
        // Records in `opened` what the window asks to open, so the test can compare it; it has to
        // exist before Open Dir is clicked.
        RecordingShell shell;
        // Connected before show(), as the signals come once and a later spy would miss them.
        QSignalSpy ended(&window, &CConvProg::batchEnded);
        QSignalSpy closed(&window, &QDialog::finished);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("Finished Converting"), 10000);

        QCOMPARE(ended.size(), 1);
        // The argument is true when the batch ran to its end; a cancelled batch, or one stopped by
        // a failure, gives false, as later tests check.
        QCOMPARE(ended[0][0].toBool(), true);
        QCOMPARE(ButtonTexts(window), (QStringList{QStringLiteral("Clear"), QStringLiteral("Open Dir"),
                                                   QStringLiteral("Finish")}));
        for (const char* name : {"fileDone", "totalDone"})
            QCOMPARE(Label(window, name), QStringLiteral("100.00%"));
        QCOMPARE(Label(window, "totalEta"), QStringLiteral("00:00:00"));
        QCOMPARE(window.findChild<PathLabel*>(QStringLiteral("destination"))->path(),
                 QDir::toNativeSeparators(folder + QStringLiteral("/b.wav")));
        const std::vector<LogRow> rows = LogRows(window);
        QCOMPARE(rows.back().text, QStringLiteral("Finished converting, all done ^_^"));
        QVERIFY(
            std::none_of(rows.begin(), rows.end(), [](const LogRow& row) { return row.color == Qt::red; }));
        QVERIFY(QFile::exists(folder + QStringLiteral("/a.wav")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/b.wav")));

        QPushButton* openDir = Button(window, QStringLiteral("Open Dir"));
        // With outputs beside their sources Open Dir is disabled. click() on a disabled button
        // does nothing, so the shell records no URL.
        QCOMPARE(openDir->isEnabled(), !sameAsSource);
        openDir->click();
        QCOMPARE(shell.opened, sameAsSource ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(folder)});

        Button(window, QStringLiteral("Finish"))->click();
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!window.isVisible());
    }

    void pauseHoldsTheEncodersWhileTheClocksGoOn() {
        auto batch = longBatch(QStringLiteral("paused"));
        CConvProg window(Session(batch), {false, path(QStringLiteral("paused"))});
        startAndWaitForFirstTask(window, batch);

        Button(window, QStringLiteral("Pause"))->click();
        QVERIFY(batch->control->paused.load());
        QVERIFY(Button(window, QStringLiteral("Resume")));
        // Whatever chunk the encoder had in hand is written; after that nothing moves.
        QTest::qWait(300);
        // Two equal readings 500 ms apart show that the encoders hold.
        const uint64_t heldAt = batch->control->samplesDoneTotal.load();
        QTest::qWait(500);
        QCOMPARE(batch->control->samplesDoneTotal.load(), heldAt);
        // Rules out a batch that had already finished, whose counter would stand still too.
        QVERIFY(heldAt < batch->control->samplesTotal.load());

        Button(window, QStringLiteral("Resume"))->click();
        QVERIFY(!batch->control->paused.load());
        QVERIFY(Button(window, QStringLiteral("Pause")));
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("Finished Converting"), 30000);
        // The batch's clock ran through the pause.
        const QTime elapsed = QTime::fromString(Label(window, "totalElapsed"), QStringLiteral("HH:mm:ss"));
        QVERIFY(elapsed.isValid());
        Button(window, QStringLiteral("Finish"))->click();
    }

    void cancelAsksFirst_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("pausedBefore");
        QTest::newRow("Cancel button") << false << false;
        QTest::newRow("close box") << true << false;
        QTest::newRow("Cancel while paused") << false << true;
    }

    // Refused: the batch goes on as it was. Confirmed: the window aborts, waits for the stages without
    // blocking and closes; no stage thread is left.
    void cancelAsksFirst() {
        QFETCH(bool, closeBox);
        QFETCH(bool, pausedBefore);
        // Each row gets its own folder, "cancel-Cancel-button" for the first, so the files of one
        // row cannot affect the checks at the end of another.
        const QString folder =
            QStringLiteral("cancel-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        auto batch = longBatch(folder, 3);
        CConvProg window(Session(batch), {false, path(folder)});
        QSignalSpy closed(&window, &QDialog::finished);
        QSignalSpy ended(&window, &CConvProg::batchEnded);
        startAndWaitForFirstTask(window, batch);
        if (pausedBefore)
            Button(window, QStringLiteral("Pause"))->click();
        const auto cancel = [&] {
            if (closeBox)
                window.close();
            else
                Button(window, QStringLiteral("Cancel"))->click();
        };

        // Filled by the lambda below while the box is open; it captures them by reference, so they
        // have to live until the question is answered.
        bool pausedWhileAsking = false;
        QString question;
        AnswerNextBox(QMessageBox::No, [&](const QMessageBox& box) {
            question = box.text();
            pausedWhileAsking = batch->control->paused.load();
        });
        // Started from the event loop instead of called here, so the box opens during the wait
        // below and the test itself is not held up by it.
        QTimer::singleShot(0, &window, cancel);
        QTRY_VERIFY(!question.isEmpty());
        QCOMPARE(question, QStringLiteral("Do You Want to Cancel?"));
        // The batch is held while the question is open, also when the user had not paused it.
        // After No it returns to the state from before: running for the first two rows, still
        // paused for the third.
        QVERIFY(pausedWhileAsking);
        QCOMPARE(batch->control->paused.load(), pausedBefore);
        QVERIFY(window.isVisible());
        QVERIFY(batch->control->running.load());
        if (pausedBefore)
            Button(window, QStringLiteral("Resume"))->click();

        AnswerNextBox(QMessageBox::Yes);
        QTimer::singleShot(0, &window, cancel);
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Aborting, Please Wait..."));
        // The buttons stay but are disabled, so a second cancel or a pause cannot interfere with
        // the abort.
        QVERIFY(!Button(window, QStringLiteral("Cancel"))->isEnabled());
        QVERIFY(!Button(window, QStringLiteral("Pause"))->isEnabled());
        QVERIFY(batch->control->cancelled.load());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(StageThread::unfinishedCount(), 0, 5000);
        // The batch stopped in its first task: the last one never started.
        QVERIFY(QFile::exists(path(folder + QStringLiteral("/long1.ogg"))));
        QVERIFY(!QFile::exists(path(folder + QStringLiteral("/long3.ogg"))));
    }

    void failingTaskEndsTheBatchInRed() {
        // An ordinary file stands where the output needs a folder, so creating blocker/sub fails
        // whatever rights the user has.
        QFile blocker(path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QString source = path(QStringLiteral("fails.wav"));
        QVERIFY(WriteToneWav(source, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 800));
        auto batch = EmptyBatch();
        batch->tasks.push_back(MakeWavTask(source, path(QStringLiteral("blocker/sub/x.wav")), WavSettings()));
        batch->control->settings = WavSettings();
        batch->control->buffers = std::make_shared<SampleBuffers>();

        CConvProg window(Session(batch), {false, path(QStringLiteral("blocker/sub"))});
        QSignalSpy ended(&window, &CConvProg::batchEnded);
        window.show();
        // Waits for the signal and not for a title, because a batch stopped by a failure keeps
        // "Converting 1/1".
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 5000);
        QCOMPARE(ended[0][0].toBool(), false);
        const std::vector<LogRow> rows = LogRows(window);
        // The error names the folder, not the output file, and is the last line: no "all done"
        // follows.
        QCOMPARE(rows.back().text,
                 QStringLiteral("Fail to create folder %1 !").arg(path(QStringLiteral("blocker/sub"))));
        QCOMPARE(rows.back().color, QColor(Qt::red));
        QCOMPARE(window.windowTitle(), QStringLiteral("Converting 1/1"));
        QCOMPARE(ButtonTexts(window), (QStringList{QStringLiteral("Clear"), QStringLiteral("Open Dir"),
                                                   QStringLiteral("Finish")}));
        QSignalSpy closed(&window, &QDialog::finished);
        Button(window, QStringLiteral("Finish"))->click();
        QTRY_COMPARE(closed.size(), 1);
    }

    // A batch that goes on after a failure finishes, and ends on the list of the failed files in red
    // rather than on "all done".
    void keepGoingEndsOnTheListOfFailures() {
        QFile blocker(path(QStringLiteral("going-on-blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QString source = path(QStringLiteral("going-on.wav"));
        QVERIFY(WriteToneWav(source, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 800));
        const QString converted = path(QStringLiteral("going-on/x.wav"));
        auto batch = EmptyBatch();
        batch->tasks.push_back(
            MakeWavTask(source, path(QStringLiteral("going-on-blocker/x.wav")), WavSettings()));
        batch->tasks.push_back(MakeWavTask(source, converted, WavSettings()));
        batch->control->settings = WavSettings();
        batch->control->buffers = std::make_shared<SampleBuffers>();
        // Without it the batch would stop at the first failure, as in
        // failingTaskEndsTheBatchInRed.
        batch->keepGoing = true;

        CConvProg window(Session(batch), {false, path(QStringLiteral("going-on"))});
        QSignalSpy ended(&window, &CConvProg::batchEnded);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        // true here means that the batch got to its end, not that each file succeeded.
        QCOMPARE(ended[0][0].toBool(), true);
        QCOMPARE(window.windowTitle(), QStringLiteral("Finished Converting"));
        QVERIFY(QFile::exists(converted));
        const std::vector<LogRow> rows = LogRows(window);
        // Checked before indexing: size() is unsigned, so with fewer rows size() - 2 would wrap to
        // a huge index.
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows[rows.size() - 2].text, QStringLiteral("1 of 2 files failed."));
        QCOMPARE(rows.back().text, QStringLiteral("Failed: %1").arg(source));
        QCOMPARE(rows.back().color, QColor(Qt::red));
        QSignalSpy closed(&window, &QDialog::finished);
        Button(window, QStringLiteral("Finish"))->click();
        QTRY_COMPARE(closed.size(), 1);
    }

    void enterAndEscapeLeaveTheWindowOpen() {
        CConvProg window(Session(EmptyBatch()), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QDialog by itself closes on Escape and clicks a default button on Enter, so the window
        // has to keep both keys from doing so.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(&window, key);
            // Sent to a button as well, since a button may act on Enter itself and passes keys it
            // does not use to its parent.
            QTest::keyClick(Button(window, QStringLiteral("Clear")), key);
        }
        QVERIFY(window.isVisible());
    }

    // A stage that outlives the window (abandoned after its wait) still reports: nothing reaches the
    // freed window, and a report that was waiting for it is released.
    void controlCharactersInLogLinesShowAsEscapes() {
        // A file name that carries a line break cannot forge a line of its own in the log.
        ConversionLogView log;
        // One line with a line feed, a carriage return and an escape character, as a file name may
        // hold them. Each has to appear as a backslash, an x and two hex digits: 0x0A becomes
        // \x0a.
        log.appendLines({{QStringLiteral("0001"), QStringLiteral("00:00:00"),
                          QStringLiteral("Error : could not open file : bad\n0099 12:00:00 Converting "
                                         "status: OK.\r\x1b[2K.wav"),
                          LOG_ERROR}});
        QCOMPARE(log.topLevelItem(0)->text(ConversionLogView::ColumnText),
                 QStringLiteral("Error : could not open file : bad\\x0a0099 12:00:00 Converting status: "
                                "OK.\\x0d\\x1b[2K.wav"));
    }

    void reportsOutlivingTheWindowAreDropped() {
        auto batch = EmptyBatch();
        auto window = std::make_unique<CConvProg>(Session(batch), CConvProg::Destination{});
        // Held as a shared pointer, the observer lives on when the window is destroyed, as it does
        // for a stage still running.
        std::shared_ptr<WindowObserver> observer = window->observer();
        batch->control->running = true;

        // `true` makes the call wait until the window has taken the report. It needs its own
        // thread, because the window can take it only on this one.
        auto waiting = std::async(std::launch::async, [observer] { observer->ReportProgress(50, 50, true); });
        // wait_for runs no events, so the window cannot take the report and the caller is still
        // held after 200 ms.
        QCOMPARE(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        // Destroying the window has to release the held caller; otherwise a stage thread would
        // hang for good.
        window.reset();
        QCOMPARE(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);

        auto late = std::async(std::launch::async, [observer] {
            observer->ReportProgress(100, 100, true);
            observer->showErrorBox(QStringLiteral("late"));
            observer->postLog(QStringLiteral("late"), LOG_ERROR);
            observer->setTitle(QStringLiteral("late"));
            observer->postDone();
        });
        QCOMPARE(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        // Runs whatever the late calls may have posted, so an event aimed at the freed window
        // would show here.
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestProgressWindow)
#include "tst_progress_window.moc"
