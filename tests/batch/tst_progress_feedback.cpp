// What the progress window shows besides a conversion's own figures: the loudness pass before an album
// converts, the log's horizontal scroll bar, and an output folder that no file manager opens.
#include "batch/view/conversion_log_view.h"
#include "batch/view/conversion_progress_window.h"
#include "tests/support/recording_shell.h"
#include "tests/support/scroll_bar_handle.h"
#include "tests/support/wav_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sndfile.h>

using namespace fixture;

namespace {

QPushButton* Button(const CConvProg& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QStringList LogTexts(const CConvProg& window) {
    const auto* log = window.findChild<ConversionLogView*>();
    QStringList texts;
    for (int i = 0; i < log->topLevelItemCount(); ++i)
        texts << log->topLevelItem(i)->text(ConversionLogView::ColumnText);
    return texts;
}

} // namespace

class TestProgressFeedback : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A batch converting the source to WAV `count` times into `folder`.
    std::shared_ptr<ConversionBatch> batchOf(const QString& folder, int count) {
        QDir().mkpath(folder);
        auto batch = std::make_shared<ConversionBatch>();
        batch->startDelay = std::chrono::milliseconds(0);
        for (int i = 1; i <= count; ++i) {
            CConversionTask task =
                MakeWavTask(m_source, folder + QStringLiteral("/out%1.wav").arg(i), WavSettings());
            task.artist = QStringLiteral("Artist");
            task.album = QStringLiteral("Album");
            batch->tasks.push_back(task);
            batch->control->samplesTotal += task.totalOutputSamples;
        }
        batch->control->settings = WavSettings();
        batch->control->buffers = std::make_shared<SampleBuffers>();
        return batch;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        QApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
        QApplication::setApplicationName(QStringLiteral("Sonavert"));
        m_source = path(QStringLiteral("tone.wav"));
        QVERIFY(WriteToneWav(m_source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 120));
    }

    // Normalising by album, the files are measured before any converts: the bars follow the files read
    // under "Measuring loudness", and the album's gain is logged before its files convert.
    void loudnessPassMovesTheBarsAndLogsTheAlbum() {
        auto batch = batchOf(path(QStringLiteral("measured")), 6);
        batch->normalizeVolume = true;
        batch->albumGain = true;
        CConvProg window(std::make_shared<BatchSession>(batch), {false, path(QStringLiteral("measured"))});
        auto* totalBar = window.findChild<QProgressBar*>(QStringLiteral("totalBar"));
        QVERIFY(totalBar);
        QList<int> measuringValues;
        connect(totalBar, &QProgressBar::valueChanged, this, [&](int value) {
            if (window.windowTitle().startsWith(QStringLiteral("Measuring loudness ")))
                measuringValues << value;
        });
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("Finished Converting"), 30000);

        QVERIFY2(
            std::any_of(measuringValues.begin(), measuringValues.end(), [](int value) { return value > 0; }),
            qPrintable(QString::number(measuringValues.size())));
        // The pass ends by setting the bars back for the conversion.
        while (!measuringValues.isEmpty() && measuringValues.last() == 0)
            measuringValues.removeLast();
        QVERIFY(std::is_sorted(measuringValues.begin(), measuringValues.end()));
        const QStringList texts = LogTexts(window);
        const QStringList album = texts.filter(QRegularExpression(QStringLiteral(
            "^Album gain: [+-][0-9]+\\.[0-9] dB for Album \\(6 files, -[0-9]+\\.[0-9] LUFS\\)$")));
        QCOMPARE(album.size(), 1);
        const qsizetype firstFile = texts.indexOf(QRegularExpression(QStringLiteral("Loudness: .*")));
        QVERIFY(firstFile > texts.indexOf(album[0]));
    }

    // The log's scroll bar has its handle at the left while the log shows the start of its lines, also
    // after more lines came; scrolled to the end, at the right.
    void logScrollBarRunsLeftToRight() {
        ConversionLogView log;
        log.resize(400, 200);
        const QString wide = QStringLiteral("Source:  ") + QString(200, u'x');
        log.appendLines({{QStringLiteral("001 "), QStringLiteral("12:00:00"), wide, LOG_INFO}});
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.appendLines({{QStringLiteral("002 "), QStringLiteral("12:00:01"), wide + wide, LOG_ERROR}});
        QApplication::processEvents();
        QScrollBar* bar = log.horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->layoutDirection(), Qt::LeftToRight);
        QVERIFY(!bar->invertedAppearance());
        QCOMPARE(bar->value(), bar->minimum());
        QCOMPARE(bar->sliderPosition(), bar->minimum());
        QCOMPARE(log.header()->offset(), 0);
        const QRect atLeft = ScrollBarHandle(*bar);
        QVERIFY2(atLeft.left() < bar->width() / 4, qPrintable(QString::number(atLeft.left())));
        bar->setValue(bar->maximum());
        QCOMPARE(log.header()->offset(), bar->maximum());
        const QRect atRight = ScrollBarHandle(*bar);
        QVERIFY2(atRight.right() > bar->width() * 3 / 4, qPrintable(QString::number(atRight.right())));
    }

    // Open Dir that no file manager takes says so, with the folder, instead of doing nothing.
    void openDirSaysWhenNoFileManagerStarts() {
        const QString folder = path(QStringLiteral("unopened"));
        auto batch = batchOf(folder, 1);
        CConvProg window(std::make_shared<BatchSession>(batch), {false, folder});
        RecordingShell shell;
        shell.opens = [](const QUrl&) { return false; };
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), QStringLiteral("Finished Converting"), 10000);
        Button(window, QStringLiteral("Open Dir"))->click();
        QCOMPARE(shell.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = window.findChild<QMessageBox*>()) && box->isVisible());
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY2(box->text().contains(QDir::toNativeSeparators(folder)), qPrintable(box->text()));
        QVERIFY(box->text().contains(QStringLiteral("file manager")));
        box->accept();

        // A folder that opens says nothing.
        shell.opens = [](const QUrl&) { return true; };
        QTRY_VERIFY(!window.findChild<QMessageBox*>());
        Button(window, QStringLiteral("Open Dir"))->click();
        QTest::qWait(100);
        QVERIFY(!window.findChild<QMessageBox*>());
    }
};

QTEST_MAIN(TestProgressFeedback)
#include "tst_progress_feedback.moc"
