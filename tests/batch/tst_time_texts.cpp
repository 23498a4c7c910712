// The play times and clocks as the list cell, the list's totals and the progress clocks show them: one
// "%02d:%02d:%02d" format, and each caller's own way of making whole seconds.
#include "batch/progress_texts.h"
#include "filelist/list_totals.h"
#include "filelist/media_info_reader.h"

#include <QTest>

class TestTimeTexts : public QObject {
    Q_OBJECT

private slots:
    // A null expectation marks a value that caller is never given.
    void wholeSeconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("duration");
        const QString zero = QStringLiteral("00:00:00");
        QTest::newRow("nothing yet") << 0.0 << zero << zero << QString();
        QTest::newRow("below a second") << 0.6 << zero << zero << QString();
        QTest::newRow("one second") << 1.0 << QStringLiteral("00:00:01") << QStringLiteral("00:00:01")
                                    << QStringLiteral("00:00:01");
        QTest::newRow("fractions are cut, not rounded")
            << 59.9 << QStringLiteral("00:00:59") << QStringLiteral("00:00:59") << QStringLiteral("00:00:59");
        QTest::newRow("hours, minutes, seconds") << 3725.9 << QStringLiteral("01:02:05")
                                                 << QStringLiteral("01:02:05") << QStringLiteral("01:02:05");
        QTest::newRow("hours past two digits") << 360000.0 << QStringLiteral("100:00:00")
                                               << QStringLiteral("100:00:00") << QStringLiteral("100:00:00");
        // A clock that went backwards shows zero; a negative play time leaves the cell empty.
        QTest::newRow("negative") << -5.0 << zero << QString() << QString();
        // The cell stops at the largest 32-bit count.
        QTest::newRow("past 32 bits") << 5e9 << QString() << QString() << QStringLiteral("1193046:28:15");
    }
    void wholeSeconds() {
        QFETCH(double, seconds);
        QFETCH(QString, clock);
        QFETCH(QString, totals);
        QFETCH(QString, duration);
        if (!clock.isNull())
            QCOMPARE(ClockText(float(seconds)), clock);
        if (!totals.isNull())
            QCOMPARE(TotalsTime(seconds), totals);
        QCOMPARE(DurationText(seconds), duration);
    }

    void totalsLinesCarryTheTime() {
        QCOMPARE(ListTotalsText({3, 12.5, 3725.9}), QStringLiteral("3 file(s)   12.50 MB   01:02:05"));
        QCOMPARE(SelectionTotalsText({2, 1.25, 59.9}),
                 QStringLiteral("2 file(s) selected, 1.25 MB   00:00:59"));
    }
};

QTEST_GUILESS_MAIN(TestTimeTexts)
#include "tst_time_texts.moc"
