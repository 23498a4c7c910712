// The mirror in this process, with real threads (and so under the sanitizers): the record keeps the hash
// of each source's decoded audio as the conversion read it, which must be the hash an independent decode
// (libsndfile) gives and the one the planner compares against; an unchanged run converts nothing; the
// record refuses what is not one; album figures come from the tracks'.
#include "batch/mirror/mirror_album_gain.h"
#include "batch/mirror/mirror_record.h"
#include "batch/mirror/mirror_run.h"
#include "engine/audio_format.h"
#include "tests/support/headless_observer.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using namespace fixture;

namespace {

// The result carries both the hash value and the number of samples, which the tests compare with
// the two fields of a record entry.
PcmHash HashOf(const std::vector<int32_t>& samples) {
    PcmHash hash;
    hash.add(samples.data(), samples.size());
    return hash;
}

} // namespace

// The tests build on each other through m_dir and rely on Qt Test running the slots in the order
// of declaration. initTestCase() writes three sources, the first test converts them, and the next
// two expect the mirror it left. Run alone, unchangedRunConvertsNothing() would meet an empty
// mirror and convert all three.
class TestMirrorInProcess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Lent to the batches through buffers(); as a member it outlives the sessions that runOnce()
    // makes.
    SampleBufferOwner m_buffers;

    QString library() const { return m_dir.filePath(QStringLiteral("library")); }
    QString mirror() const { return m_dir.filePath(QStringLiteral("mirror")); }

    // Built anew for each run with the same settings, so a run that behaves differently does so
    // because of the files or the record.
    MirrorRequest request() const {
        MirrorRequest request;
        request.root = mirror();
        request.sources = {library()};
        request.settings = DefaultSettings();
        // A lossless format lets the first test compare the decoded output with the source sample
        // by sample.
        request.settings.output.outputFormat = AudioFormat::Flac;
        request.settings.loudness = ConverterSettings::ReplayGainTrack;
        // Two jobs for three sources, so that conversions overlap.
        request.settings.jobs = 2;
        return request;
    }

    // One whole run, the batch driven as a front end drives it.
    MirrorCounts runOnce(const std::shared_ptr<HeadlessObserver>& observer) {
        MirrorRun run(request(), observer);
        // prepare() gives the reason for a refusal as text, and empty text means the run may go
        // on. This function returns a value, so QVERIFY, which returns nothing, cannot be used;
        // qFatal ends the program instead.
        const QString refusal = run.prepare();
        if (!refusal.isEmpty())
            qFatal("refused: %s", qPrintable(refusal));
        run.applyFileActions();
        const std::shared_ptr<BatchSession> session =
            run.conversionSession(SetupFromSettings(request().settings, m_buffers.buffers(), observer));
        // The session can be null; the run then goes straight on to finish() and still gives its
        // counts. The wait is limited, so a stuck batch ends the test instead of hanging it.
        if (session) {
            if (!session->start() || !session->wait(std::chrono::seconds(60)))
                qFatal("the batch did not end");
        }
        // Must follow prepare() in either case: it is what lets the next run have the mirror.
        run.finish(false);
        return run.counts();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(library() + QStringLiteral("/A")));
        QVERIFY(QDir().mkpath(mirror()));
        const double tones[] = {330.0, 440.0, 550.0};
        // Pitch and length differ from file to file (44100, 45100 and 46100 frames), so no two
        // sources have the same samples and a hash stored with the wrong source shows.
        for (int index = 0; index < 3; ++index)
            QVERIFY(WriteToneWav(library() + QStringLiteral("/A/t%1.wav").arg(index), 44100, 2,
                                 SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 + 1000 * index, tones[index], 0.3));
    }

    void recordsTheDecodedAudioOfEachSource() {
        const auto observer = std::make_shared<HeadlessObserver>();
        const MirrorCounts counts = runOnce(observer);
        QVERIFY2(observer->errors().isEmpty(), qPrintable(observer->errors().join(u'\n')));
        QCOMPARE(counts[MirrorActionKind::Convert], 3);

        MirrorRecord record;
        QString error;
        // Opened, not Created: the run itself has to have left the record behind.
        QCOMPARE(record.open(mirror(), false, error), MirrorRecord::OpenResult::Opened);
        const QHash<QString, MirrorEntry> entries = record.entries();
        QCOMPARE(entries.size(), 3);
        for (const MirrorEntry& entry : entries) {
            WavContent source;
            QVERIFY(ReadWav(entry.source, source));
            const PcmHash expected = HashOf(source.samples);
            QCOMPARE(entry.audioCount, expected.count());
            QCOMPARE(entry.audioHash, expected.value());
            // Lossless: the output decodes to the very samples.
            WavContent output;
            // The record keeps the output relative to the mirror's root, while the source is used
            // as a path by itself.
            QVERIFY(ReadWav(mirror() + u'/' + entry.output, output));
            QCOMPARE(HashOf(output.samples), expected);
            // The wide range only shows that a plausible loudness was stored; the exact figure is
            // not the point here.
            QVERIFY2(entry.measured && entry.loudness > -30 && entry.loudness < -3, qPrintable(entry.source));
            // Compared with the file as it is now, so a write to the output after its size and
            // time were recorded would show.
            const FileStamp stamp = StampOf(mirror() + u'/' + entry.output);
            QCOMPARE(entry.outputSize, stamp.size);
            QCOMPARE(entry.outputTime, stamp.time);
        }
        QVERIFY(record.pending().isEmpty());
    }

    // Observer, request and run are all new, so what this run knows of the earlier one comes from
    // the disk.
    void unchangedRunConvertsNothing() {
        const auto observer = std::make_shared<HeadlessObserver>();
        const MirrorCounts counts = runOnce(observer);
        QCOMPARE(counts[MirrorActionKind::UpToDate], 3);
        QCOMPARE(counts[MirrorActionKind::Convert], 0);
    }

    // The planner's own decode of a changed source gives the hash the conversion recorded: a touched
    // source with the same samples is only recorded again.
    void touchedSourceIsComparedByItsAudio() {
        const QString source = library() + QStringLiteral("/A/t1.wav");
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A full minute ahead, so the time differs from the recorded one even where file times are
        // coarse.
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        const auto observer = std::make_shared<HeadlessObserver>();
        const MirrorCounts counts = runOnce(observer);
        QCOMPARE(counts[MirrorActionKind::UpToDate], 3);
        QCOMPARE(counts[MirrorActionKind::Convert], 0);
        QCOMPARE(counts[MirrorActionKind::Retag], 0);
    }

    // Two runs never write one mirror at once; a dry run only reads it.
    void secondRunWaitsForTheFirst() {
        const auto observer = std::make_shared<HeadlessObserver>();
        MirrorRun first(request(), observer);
        // The first run holds the mirror from here until its finish().
        QVERIFY(first.prepare().isEmpty());
        MirrorRun second(request(), observer);
        // Both runs live in one process, so the guard must tell two holders within a process
        // apart, which classic fcntl() record locks do not.
        QVERIFY(second.prepare().contains(QStringLiteral("Another run is mirroring")));
        MirrorRequest dry = request();
        dry.dryRun = true;
        MirrorRun preview(dry, observer);
        QVERIFY(preview.prepare().isEmpty());
        first.finish(false);
        // The first run has finished, and neither the refused run nor the preview, both still
        // alive, may keep the mirror from this one.
        MirrorRun third(request(), observer);
        QVERIFY(third.prepare().isEmpty());
        third.finish(false);
    }

    void recordRefusesWhatIsNotOne_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray(8192, 'x');
        // A file without content must count as damaged too, not pass for a new record.
        QTest::newRow("empty") << QByteArray();
    }
    void recordRefusesWhatIsNotOne() {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        QFile file(MirrorRecord::pathIn(folder.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        MirrorRecord record;
        QString error;
        QCOMPARE(record.open(folder.path(), false, error), MirrorRecord::OpenResult::Damaged);
        QVERIFY(!error.isEmpty());
        QVERIFY(!MirrorRecord::moveAside(folder.path()).isEmpty());
        // Created shows that the damaged file is out of the way, and that the same object can be
        // used again after a refused open.
        QCOMPARE(record.open(folder.path(), true, error), MirrorRecord::OpenResult::Created);
    }

    void albumFiguresComeFromTheTracks_data() {
        QTest::addColumn<QList<double>>("loudness");
        QTest::addColumn<QList<double>>("seconds");
        QTest::addColumn<double>("expected");
        // Equal loudness stays as it is whatever the lengths, here 100 and 300 seconds.
        QTest::newRow("equal tracks") << QList<double>{-20, -20} << QList<double>{100, 300} << -20.0;
        // Energies add: two equally long tracks 10 dB apart are 7.4 dB louder than the quiet one.
        QTest::newRow("10 dB apart") << QList<double>{-30, -20} << QList<double>{60, 60} << -22.596;
        // Energies are weighted by length: (540 * 0.001 + 60 * 0.01) / 600 = 0.0019, which is
        // -27.212 dB. Without the weights it would be the -22.596 of the row above.
        QTest::newRow("by length") << QList<double>{-30, -20} << QList<double>{540, 60} << -27.212;
    }
    void albumFiguresComeFromTheTracks() {
        QFETCH(QList<double>, loudness);
        QFETCH(QList<double>, seconds);
        QFETCH(double, expected);
        std::vector<MirrorEntry> tracks(size_t(loudness.size()));
        for (qsizetype index = 0; index < loudness.size(); ++index) {
            tracks[size_t(index)].measured = true;
            tracks[size_t(index)].loudness = loudness[index];
            tracks[size_t(index)].seconds = seconds[index];
            // The peaks rise with the index, so the album's must be the last track's: 0.2 for two
            // tracks, where a sum would give 0.3.
            tracks[size_t(index)].truePeak = 0.1 * double(index + 1);
        }
        const LoudnessFigures album = AlbumFiguresOf(tracks);
        QVERIFY(album.measured);
        QVERIFY2(std::abs(album.integrated - expected) < 0.01, qPrintable(QString::number(album.integrated)));
        QCOMPARE(album.truePeak, 0.1 * double(loudness.size()));
        // One track without a measurement leaves the whole album without one.
        tracks.back().measured = false;
        QVERIFY(!AlbumFiguresOf(tracks).measured);
    }
};

QTEST_GUILESS_MAIN(TestMirrorInProcess)
#include "tst_mirror_in_process.moc"
