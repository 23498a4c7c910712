// The other audio read and converted as the list and the batch do it: each kind made by an independent
// tool shows its Type, tag kind, texts, rate, channels and length, carries its front cover, and the
// lossless kinds convert to FLAC sample for sample (read back with libsndfile).
#include "engine/tags/source_tags.h"
#include "tests/formats/other/other_sources_fixture.h"

#include <taglib/flacfile.h>

using namespace othertest;

class TestOtherReading : public OtherFixture {
    Q_OBJECT

    static void addKindRows(bool (*keep)(const Kind&)) {
        QTest::addColumn<int>("kind");
        for (size_t i = 0; i < Kinds().size(); ++i) {
            if (!keep || keep(Kinds()[i]))
                QTest::newRow(Kinds()[i].file) << int(i);
        }
    }

    // The kind's file, or a skip with why it cannot be made here.
    QString source(const Kind& kind) {
        const QString file = make(kind);
        return file;
    }

private slots:
    void initTestCase() { makeTone(); }

    void listsEachKind_data() { addKindRows(nullptr); }
    void listsEachKind() {
        QFETCH(int, kind);
        const Kind& k = Kinds()[size_t(kind)];
        const QString file = source(k);
        if (file.isEmpty())
            QSKIP("the tool that makes this kind is missing");
        const MediaRow row = Read(file);
        QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
        QCOMPARE(row.entry.format, uint8_t(AudioFormat::Other));
        QCOMPARE(row.cells[ColumnType], QString::fromLatin1(k.type));
        QCOMPARE(row.cells[ColumnTag].trimmed(), QString::fromLatin1(k.tagKind));
        if (*k.tagKind)
            QCOMPARE(row.cells[ColumnArtist], QStringLiteral("Kind Artist"));
        QCOMPARE(row.entry.channels, uint32_t(kChannels));
        QCOMPARE(row.entry.sampleRate, uint32_t(k.rate));
        QCOMPARE(row.cells[ColumnChannel], QStringLiteral("2 (Stereo)"));
        QVERIFY(row.cells[ColumnBitrate].endsWith(QLatin1String(" kbps")));
        const int64_t frames = row.entry.totalSamples / kChannels;
        const int64_t expected = kFrames * k.rate / kRate;
        if (k.exactLength)
            QCOMPARE(frames, expected);
        else
            QVERIFY2(std::abs(frames - expected) < k.rate / 10, qPrintable(QString::number(frames)));
        QCOMPARE(row.entry.lossy, !k.lossless);
        // Lossless kinds keep their depth, so a lossless output keeps it too.
        if (k.lossless)
            QVERIFY(row.entry.bitsPerSample == 16 || row.entry.bitsPerSample == 24);
        else
            QCOMPARE(row.entry.bitsPerSample, 0u);
    }

    // The cover a tool put in the file is what an output gets.
    void carriesTheCover_data() {
        addKindRows([](const Kind& k) { return k.cover; });
    }
    void carriesTheCover() {
        QFETCH(int, kind);
        const Kind& k = Kinds()[size_t(kind)];
        const QString file = source(k);
        if (file.isEmpty())
            QSKIP("the tool that makes this kind is missing");
        const MediaRow row = Read(file);
        const CConversionTask task = TaskOf(row, m_dir.path(), Settings(AudioFormat::Flac));
        const SourceTags tags = ReadSourceTags(task);
        QVERIFY(tags.cover);
        QFile cover(m_cover);
        QVERIFY(cover.open(QIODevice::ReadOnly));
        QCOMPARE(tags.cover->data, cover.readAll());
        QCOMPARE(tags.cover->mimeType, QStringLiteral("image/jpeg"));
    }

    // Lossless kinds come out of FLAC as the tone went in; the others convert whole. Either way the
    // output holds the texts and, where the source had one, the cover.
    void convertsToFlac_data() { addKindRows(nullptr); }
    void convertsToFlac() {
        QFETCH(int, kind);
        const Kind& k = Kinds()[size_t(kind)];
        const QString file = source(k);
        if (file.isEmpty())
            QSKIP("the tool that makes this kind is missing");
        const QString folder = path(QStringLiteral("flac-") + QLatin1String(k.file));
        QVERIFY(QDir().mkpath(folder));
        const MediaRow row = Read(file);
        const CConversionTask task = TaskOf(row, folder, Settings(AudioFormat::Flac));
        QVERIFY(!task.destinationPath.isEmpty());
        const TaskResult result = RunTask(task, Settings(AudioFormat::Flac));
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));

        WavContent out;
        QVERIFY(ReadWav(task.destinationPath, out));
        QCOMPARE(out.channels, kChannels);
        QCOMPARE(out.sampleRate, k.rate);
        if (k.lossless) {
            WavContent tone;
            QVERIFY(ReadWav(m_tone, tone));
            QCOMPARE(out.samples.size(), tone.samples.size());
            QVERIFY(out.samples == tone.samples);
        } else {
            const int64_t frames = int64_t(out.samples.size()) / kChannels;
            QVERIFY2(std::abs(frames - kFrames * k.rate / kRate) < k.rate / 10,
                     qPrintable(QString::number(frames)));
        }
        TagLib::FLAC::File flac(QFile::encodeName(task.destinationPath).constData(), false);
        QVERIFY(flac.isValid());
        if (*k.tagKind)
            QCOMPARE(QString::fromStdString(flac.tag()->artist().to8Bit(true)),
                     QStringLiteral("Kind Artist"));
        QCOMPARE(flac.pictureList().size(), k.cover ? 1u : 0u);
    }
};

QTEST_MAIN(TestOtherReading)
#include "tst_other_reading.moc"
