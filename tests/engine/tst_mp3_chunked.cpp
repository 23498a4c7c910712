// The MP3 encoder's chunked path against its single stream, on a music-like signal: one standard stream
// (header frame counts, LAME's delay, padding and CRCs, every frame's reservoir pointer) that mpg123 and
// FFmpeg decode to the source's length, joins no louder in the difference from the single stream than
// anywhere else, a 2-second file, a rate LAME changes (one stream then), and a cancel in the middle.
#include "engine/formats/mp3/mp3_chunk_encoder.h"
#include "tests/engine/mp3_chunked_fixture.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <sndfile.h>
#include <sys/resource.h>

using namespace chunkedmp3;
using namespace fixture;
using namespace mp3inspect;

namespace {

constexpr uint32_t kChunkThreads = 2;

OutputSettings Mp3Settings(bool vbr, int bitrateIndex, int vbrQuality) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Mp3;
    settings.mp3Vbr = vbr ? 1 : 0;
    settings.mp3BitrateIndex = bitrateIndex;
    settings.mp3VbrQuality = vbrQuality;
    return settings;
}

double Dbfs(double peak) {
    return peak > 0 ? 20.0 * std::log10(peak) : -200.0;
}

QString PeakText(double peak) {
    return peak > 0 ? QString::number(Dbfs(peak), 'f', 1) + QStringLiteral(" dBFS") : QStringLiteral("none");
}

// The ID3v2 tag in front of the stream, and an ID3v1 tag after it if there is one.
QByteArray TagBytes(const QByteArray& file) {
    QByteArray tags;
    if (file.startsWith("ID3") && file.size() >= 10) {
        const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
        tags = file.left(10 + (qsizetype(p[6]) << 21 | qsizetype(p[7]) << 14 | qsizetype(p[8]) << 7 | p[9]));
    }
    if (file.size() >= 128 && file.right(128).startsWith("TAG"))
        tags += file.right(128);
    return tags;
}

size_t ThreadsOfThisProcess() {
    return size_t(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestMp3Chunked : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void addStreamColumns() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<int>("bitrateIndex");
        QTest::addColumn<int>("vbrQuality");
    }

    // The same signal encoded as one stream and in chunks; false when either encoder failed. With
    // `misjudged`, the chunked run's task expects more than a chunk whatever the signal's length, as
    // for a source whose length was misjudged, so that a shorter stream is chunked too.
    bool encodeBoth(const QString& name, const std::vector<int32_t>& samples, int rate, int channels,
                    const OutputSettings& settings, QString& single, QString& chunked,
                    bool misjudged = false) {
        const uint64_t expected =
            misjudged
                ? std::max<uint64_t>(samples.size(), (uint64_t(mp3::kChunkFrames) + 1) * uint64_t(channels))
                : 0;
        QString file = name;
        file.replace(QLatin1Char('/'), QLatin1Char('-'));
        single = m_dir.filePath(file + QStringLiteral(" single.mp3"));
        chunked = m_dir.filePath(file + QStringLiteral(" chunked.mp3"));
        return RunMp3Encoder(single, settings, rate, channels, samples, 0) == 1 &&
               RunMp3Encoder(chunked, settings, rate, channels, samples, kChunkThreads, 0, expected) == 1;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void joinsIntoOneStandardStream_data() {
        addStreamColumns();
        const qint64 chunk = mp3::kChunkFrames;
        QTest::newRow("44100 stereo 128 kbit/s, three chunks")
            << 44100 << 2 << 2 * chunk + 12345 << false << 11 << 0;
        QTest::newRow("44100 stereo V2, three chunks") << 44100 << 2 << 2 * chunk + 12345 << true << 0 << 2;
        QTest::newRow("48000 stereo V0, whole chunks") << 48000 << 2 << 2 * chunk << true << 0 << 0;
        QTest::newRow("48000 stereo 320 kbit/s") << 48000 << 2 << chunk + 1 << false << 16 << 0;
        // MPEG-2: frames of 576 samples, a reservoir window of 255 bytes.
        QTest::newRow("22050 mono V4") << 22050 << 1 << 3 * chunk + 99 << true << 0 << 4;
        QTest::newRow("8000 mono V6 (MPEG-2.5)") << 8000 << 1 << 2 * chunk + 4321 << true << 0 << 6;
        QTest::newRow("24000 stereo 64 kbit/s") << 24000 << 2 << 2 * chunk + 5000 << false << 7 << 0;
        QTest::newRow("2 seconds V2") << 44100 << 2 << qint64(88200) << true << 0 << 2;
        QTest::newRow("2 seconds 128 kbit/s") << 44100 << 2 << qint64(88200) << false << 11 << 0;
    }
    void joinsIntoOneStandardStream() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(qint64, frames);
        QFETCH(bool, vbr);
        QFETCH(int, bitrateIndex);
        QFETCH(int, vbrQuality);
        const std::vector<int32_t> samples = MusicLikeSignal(rate, channels, frames);
        QString single, chunked;
        QVERIFY(encodeBoth(QString::fromLatin1(QTest::currentDataTag()), samples, rate, channels,
                           Mp3Settings(vbr, bitrateIndex, vbrQuality), single, chunked, true));

        const Mp3Layout one = ReadLayout(single);
        const Mp3Layout joined = ReadLayout(chunked);
        VerifyHeaderFrame(joined, vbr ? QByteArray("Xing") : QByteArray("Info"));
        QCOMPARE(joined.audioFrames.size(), one.audioFrames.size());
        const QByteArray bytes = FileBytes(chunked);
        // Joined, not one stream by another way: the chunks' LAME streams and the joiner's header frame.
        QVERIFY(bytes != FileBytes(single));
        QCOMPARE(FirstFrameWithBadReservoir(bytes, joined), int64_t(-1));
        if (!vbr) {
            for (const FrameHeader& frame : joined.audioFrames)
                QCOMPARE(frame.bitrate, joined.audioFrames.front().bitrate);
        }
        const LameTag tag = ReadLameTag(bytes, joined);
        const LameTag singleTag = ReadLameTag(FileBytes(single), one);
        QCOMPARE(tag.delay, 576u);
        QCOMPARE(tag.padding, singleTag.padding);
        QCOMPARE(tag.settings, singleTag.settings);
        QCOMPARE(size_t(tag.musicLength), joined.streamBytes);
        QVERIFY(tag.tagCrcRight);
        QVERIFY(tag.musicCrcRight);

        const Decoded a = DecodeMp3File(single);
        const Decoded b = DecodeMp3File(chunked);
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        QCOMPARE(b.rate, a.rate);
        QCOMPARE(qint64(a.frames()), frames);
        QCOMPARE(qint64(b.frames()), frames);
        // FFmpeg's decoder, told to stop at the first error, decodes it all.
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-xerror"),
                         QStringLiteral("-err_detect"), QStringLiteral("explode"), QStringLiteral("-i"),
                         chunked, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
    }

    // The difference between the chunked and the single-stream decode: its peak in the two frames either
    // side of each join against its peak in every other stretch of that length. Two encodes of the same
    // signal differ by their quantisation noise everywhere (the encoders' states part at the first join);
    // a fault at a join (a frame off the grid, data missing from the reservoir, a cold encoder's first
    // frames) stands out far above that, near the signal's own level.
    void joinsAreNoLouderThanElsewhere_data() {
        addStreamColumns();
        const qint64 frames = 4 * qint64(mp3::kChunkFrames) + 20000;
        QTest::newRow("44100 stereo 128 kbit/s") << 44100 << 2 << frames << false << 11 << 0;
        QTest::newRow("44100 stereo V2") << 44100 << 2 << frames << true << 0 << 2;
        QTest::newRow("44100 stereo V0") << 44100 << 2 << frames << true << 0 << 0;
        QTest::newRow("22050 mono V4") << 22050 << 1 << frames << true << 0 << 4;
    }
    void joinsAreNoLouderThanElsewhere() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(qint64, frames);
        QFETCH(bool, vbr);
        QFETCH(int, bitrateIndex);
        QFETCH(int, vbrQuality);
        const std::vector<int32_t> samples = MusicLikeSignal(rate, channels, frames, 11);
        QString single, chunked;
        QVERIFY(encodeBoth(QStringLiteral("quality ") + QString::fromLatin1(QTest::currentDataTag()), samples,
                           rate, channels, Mp3Settings(vbr, bitrateIndex, vbrQuality), single, chunked));
        const Decoded a = DecodeMp3File(single);
        const Decoded b = DecodeMp3File(chunked);
        QCOMPARE(a.frames(), b.frames());

        // Where each chunk's frames take over: kJoinMargin before its body, in the decoded (gapless)
        // timeline, which LAME's and the decoder's delays shift by 576 + 529 samples.
        const uint32_t frameSamples = rate >= 32000 ? 1152 : 576;
        const int64_t window = 2 * frameSamples;
        std::vector<int64_t> joins;
        for (int64_t start = mp3::kChunkFrames; start < frames; start += mp3::kChunkFrames)
            joins.push_back(start - mp3::kJoinMargin - 1105);
        std::vector<double> joinPeaks, otherPeaks;
        double signalPeak = 0;
        // Stretches of `window` samples, the first and last second left out (the encoders' ramps).
        for (int64_t from = rate; from + window <= int64_t(a.frames()) - rate; from += window) {
            double peak = 0;
            for (int64_t f = from; f < from + window; ++f) {
                for (int ch = 0; ch < channels; ++ch) {
                    const size_t i = size_t(f) * size_t(channels) + size_t(ch);
                    peak =
                        std::max(peak, std::abs(double(a.samples[i]) - double(b.samples[i])) / 2147483648.0);
                    signalPeak = std::max(signalPeak, std::abs(double(a.samples[i])) / 2147483648.0);
                }
            }
            const bool nearJoin = std::any_of(joins.begin(), joins.end(), [&](int64_t join) {
                return from < join + window && join - window < from + window;
            });
            (nearJoin ? joinPeaks : otherPeaks).push_back(peak);
        }
        QVERIFY(joinPeaks.size() >= joins.size());
        std::vector<double> sorted = otherPeaks;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        const double highest = sorted.back();
        const double worstJoin = *std::max_element(joinPeaks.begin(), joinPeaks.end());
        QStringList joinList;
        for (const double peak : joinPeaks)
            joinList.append(PeakText(peak));
        qInfo("%s: signal peak %s; difference peaks at the joins: %s; elsewhere: median %s, highest %s (%zu "
              "stretches of %lld samples)",
              QTest::currentDataTag(), qPrintable(PeakText(signalPeak)),
              qPrintable(joinList.join(QStringLiteral(", "))), qPrintable(PeakText(median)),
              qPrintable(PeakText(highest)), otherPeaks.size(), static_cast<long long>(window));
        // No join's stretch differs more than the stretch that differs most elsewhere, or than 40 dB under
        // the signal's peak where the encodes agree elsewhere to the bit (far under LAME's noise at these
        // rates; a faulty join differs by about the signal's own level).
        QVERIFY2(worstJoin <= std::max(highest, signalPeak / 100),
                 qPrintable(QStringLiteral("worst join %1 dBFS, elsewhere %2 dBFS")
                                .arg(Dbfs(worstJoin))
                                .arg(Dbfs(highest))));
    }

    // A batch of one file on two jobs: the runner lets it encode in chunks, and the tag writer tags the
    // joined stream as it tags a single one.
    void aBatchOfOneFileIsChunkedAndTagged() {
        const qint64 frames = 2 * qint64(mp3::kChunkFrames) + 777;
        const std::vector<int32_t> samples = MusicLikeSignal(44100, 2, frames, 5);
        const QString source = m_dir.filePath(QStringLiteral("tagged.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames,
                         [&](int64_t frame, int channel) {
                             return samples[size_t(frame) * 2 + size_t(channel)] / 2147483648.0;
                         }));
        const OutputSettings settings = Mp3Settings(true, 0, 2);
        QByteArray outputs[2];
        for (const bool chunked : {false, true}) {
            const QString output = m_dir.filePath(chunked ? QStringLiteral("tagged chunked.mp3")
                                                          : QStringLiteral("tagged single.mp3"));
            CConversionTask task = MakeWavTask(source, output, settings);
            SetTaskTexts(task,
                         {QStringLiteral("Artist"), QStringLiteral("Album Artist"), QStringLiteral("Album"),
                          QStringLiteral("3/12"), QStringLiteral("Title"), QStringLiteral("Genre"),
                          QStringLiteral("1999"), QStringLiteral("A comment")});
            auto observer = std::make_shared<HeadlessObserver>();
            const std::shared_ptr<ConversionBatch> batch = MakeBatch({task}, settings, observer);
            batch->jobs = 2;
            batch->chunked = chunked;
            RunBatchToEnd(batch);
            QVERIFY2(observer->errors().isEmpty(), qPrintable(observer->errors().join(u'\n')));
            const Mp3Layout layout = ReadLayout(output);
            VerifyHeaderFrame(layout, QByteArray("Xing"));
            QCOMPARE(qint64(DecodeMp3File(output).frames()), frames);
            outputs[chunked] = FileBytes(output);
        }
        const QByteArray tags = TagBytes(outputs[0]);
        QVERIFY(tags.contains("Title"));
        QCOMPARE(TagBytes(outputs[1]), tags);
        // The joined stream is not the single one: its frames' data was laid out anew.
        QVERIFY(outputs[1] != outputs[0]);
    }

    // A file expected to be no longer than a chunk is one stream: chunks would gain nothing, and the file
    // is the same whatever the jobs.
    void aFileShorterThanAChunkIsOneStream_data() {
        QTest::addColumn<bool>("vbr");
        QTest::newRow("128 kbit/s") << false;
        QTest::newRow("V2") << true;
    }
    void aFileShorterThanAChunkIsOneStream() {
        QFETCH(bool, vbr);
        const std::vector<int32_t> samples = MusicLikeSignal(44100, 2, 88200);
        QString single, chunked;
        QVERIFY(encodeBoth(QStringLiteral("short %1").arg(vbr), samples, 44100, 2, Mp3Settings(vbr, 11, 2),
                           single, chunked));
        QCOMPARE(FileBytes(chunked), FileBytes(single));
    }

    // LAME resamples 44100 Hz at 32 kbit/s; its resampler would not start again on the frame
    // grid at every chunk, so the encoder keeps to one stream: the same file as without chunks.
    void aRateLameChangesStaysOneStream() {
        const std::vector<int32_t> samples = MusicLikeSignal(44100, 2, 2 * qint64(mp3::kChunkFrames));
        QString single, chunked;
        QVERIFY(encodeBoth(QStringLiteral("resampled"), samples, 44100, 2, Mp3Settings(false, 3, 0), single,
                           chunked));
        QVERIFY(ReadLayout(chunked).audioFrames.front().sampleRate < 44100);
        QCOMPARE(FileBytes(chunked), FileBytes(single));
    }

    // A full disk (a file-size limit stands in for it) ends the task with the write error alone, and
    // what reached the file is still MPEG audio.
    void aFullDiskEndsTheTaskWithTheWriteError() {
        const std::vector<int32_t> samples = MusicLikeSignal(44100, 2, 3 * qint64(mp3::kChunkFrames));
        const QString output = m_dir.filePath(QStringLiteral("full disk.mp3"));
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = 150000;
        setrlimit(RLIMIT_FSIZE, &limited);
        QStringList errors;
        const int result =
            RunMp3Encoder(output, Mp3Settings(true, 0, 2), 44100, 2, samples, kChunkThreads, 0, 0, &errors);
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(result, 0);
        QCOMPARE(errors, QStringList{QStringLiteral("Output file write error")});
        QVERIFY(QFileInfo(output).size() <= 150000);
        QVERIFY(ReadLayout(output).audioFrames.size() > 100);
    }

    void cancelEndsEveryChunkThread_data() {
        QTest::addColumn<bool>("vbr");
        QTest::newRow("128 kbit/s") << false;
        QTest::newRow("V2") << true;
    }
    void cancelEndsEveryChunkThread() {
        QFETCH(bool, vbr);
        const int rate = 44100;
        const std::vector<int32_t> samples = MusicLikeSignal(rate, 2, 60 * rate);
        const size_t threadsBefore = ThreadsOfThisProcess();
        const QString output = m_dir.filePath(QStringLiteral("cancelled %1.mp3").arg(vbr));
        QCOMPARE(RunMp3Encoder(output, Mp3Settings(vbr, 11, 2), rate, 2, samples, kChunkThreads,
                               uint64_t(15 * rate * 2)),
                 0);
        // Every worker has ended once the encoder returned, and the header frame is the library's,
        // never rewritten with the counts of a stream that did not end.
        QCOMPARE(ThreadsOfThisProcess(), threadsBefore);
        const Mp3Layout layout = ReadLayout(output);
        QVERIFY(layout.audioFrames.size() < size_t(60 * rate / 1152));
        QVERIFY(layout.headerFrames != layout.audioFrames.size());
    }
};

QTEST_GUILESS_MAIN(TestMp3Chunked)
#include "tst_mp3_chunked.moc"
