// A damaged file of each kind of the other audio (emptied, cut inside its headers or its audio, noise
// over its middle, another format's file under its name) is an unreadable row with a reason, or
// converts with a clear error or whole; never a crash or a hang.
#include "tests/formats/other/other_sources_fixture.h"
#include "tests/support/damaged_file.h"

using namespace othertest;

class TestOtherDamage : public OtherFixture {
    Q_OBJECT

private slots:
    void initTestCase() { makeTone(); }

    void damagedFiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("damage");
        for (size_t i = 0; i < Kinds().size(); ++i) {
            for (const char* damage : {"empty", "cut-headers", "cut-audio", "garbage", "wav"})
                QTest::addRow("%s %s", Kinds()[i].file, damage) << int(i) << QString::fromLatin1(damage);
        }
    }
    void damagedFiles() {
        QFETCH(int, kind);
        QFETCH(QString, damage);
        const Kind& k = Kinds()[size_t(kind)];
        const QString whole = make(k);
        if (whole.isEmpty())
            QSKIP("the tool that makes this kind is missing");
        const QString folder = path(QStringLiteral("%1-%2").arg(QLatin1String(k.file), damage));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + u'/' + QLatin1String(k.file);
        QVERIFY(QFile::copy(whole, file));
        QVERIFY(DamageFile(file, damage, m_tone, 24));

        const MediaRow row = Read(file);
        if (damage == QLatin1String("empty")) {
            QVERIFY(row.entry.unreadable);
            QVERIFY2(row.entry.unreadableReason.startsWith(QLatin1String("File Error: ")),
                     qPrintable(row.entry.unreadableReason));
            return;
        }
        if (row.entry.unreadable) {
            QVERIFY(!row.entry.unreadableReason.isEmpty());
            return;
        }
        const OutputSettings settings = Settings(AudioFormat::Flac);
        const CConversionTask task = TaskOf(row, folder, settings);
        const TaskResult result = RunTask(task, settings);
        const QStringList errors = result.observer->errors();
        const bool converted = result.running && result.result == 1 && errors.isEmpty();
        // Headers alone hold no audio to convert.
        if (damage == QLatin1String("cut-headers"))
            QVERIFY2(!converted, "a file of headers alone converted");
        // A lossless file whose container names its length cannot lose its end unnoticed: the conversion
        // fails, or the list already shows the shorter length (W64's demuxer takes the file's size).
        if (damage == QLatin1String("cut-audio") && k.lossless && k.exactLength)
            QVERIFY2(!converted || row.entry.totalSamples < kFrames * kChannels,
                     "a file cut short converted as if whole");
        if (!converted) {
            QVERIFY(!errors.isEmpty());
            QVERIFY2(errors.join(u'\n').contains(QLatin1String("damaged")) ||
                         errors.join(u'\n').contains(QLatin1String("Invalid Format")),
                     qPrintable(errors.join(u'\n')));
        }
    }
};

QTEST_MAIN(TestOtherDamage)
#include "tst_other_damage.moc"
