// Ogg Opus encoded in parallel chunks through the threaded pipeline: the joined stream decodes to the
// single stream's length (the source's at 48 kHz) in opusfile, opusdec and FFmpeg, opusinfo finds it
// sound, its joins differ from a single-stream encode no more than the rest of it does, the tags are
// written into it, and a cancel in the middle ends every chunk thread.
#include "engine/formats/opus/opus_chunks.h"
#include "tests/engine/chunked_codec_fixture.h"
#include "tests/engine/opus_codec_fixture.h"

#include <QTest>

using namespace opustest;
using namespace chunktest;

namespace {

// A whole file as opusfile decodes it, in floats, and its header's fields.
struct OpusFloats {
    int channels = 0;
    uint32_t inputRate = 0;
    int preSkip = 0;
    int64_t total = 0; // op_pcm_total
    std::vector<float> samples;
};

bool ReadOpusFloats(const QString& path, OpusFloats& content) {
    int error = 0;
    OggOpusFile* file = op_open_file(QFile::encodeName(path).constData(), &error);
    if (!file)
        return false;
    const OpusHead* head = op_head(file, -1);
    content.channels = head->channel_count;
    content.inputRate = head->input_sample_rate;
    content.preSkip = int(head->pre_skip);
    content.total = op_pcm_total(file, -1);
    std::vector<float> pcm(size_t(5760 * content.channels));
    bool ok = true;
    for (;;) {
        const int frames = op_read_float(file, pcm.data(), int(pcm.size()), nullptr);
        if (frames <= 0) {
            ok = frames == 0;
            break;
        }
        content.samples.insert(content.samples.end(), pcm.begin(), pcm.begin() + frames * content.channels);
    }
    op_free(file);
    return ok;
}

// The output of opusinfo, which checks the pages, the granule positions and the packets.
QString OpusinfoSays(const QString& opus, const QString& log) {
    QFile::remove(log);
    const QString script = QStringLiteral("opusinfo '%1' > '%2' 2>&1").arg(opus, log);
    if (!RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}))
        return QStringLiteral("opusinfo failed");
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no log");
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestOpusChunks : public OpusCodecFixture {
    Q_OBJECT

    // Our encoder through the pipeline, in one stream (threads 0) or in chunks.
    void encodeWith(const QString& wav, const QString& opus, uint32_t threads,
                    const OutputSettings& settings = OpusSettings()) {
        const CConversionTask task = MakeWavTask(wav, opus, settings);
        const ChunkedResult result = RunChunked(task, settings, threads);
        QVERIFY2(result.end.converted, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
    }

private slots:
    void initTestCase() { setUpCase(); }

    // Several chunks, a length that ends inside a packet, one that ends on a chunk's end, a stream
    // shorter than one chunk, the rates the resampler goes up and down from, and multistream surround.
    void chunkedDecodesToTheSingleStreamsLength_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::newRow("48000 stereo, three chunks") << 48000 << 2 << 20 * 48000 + 321;
        QTest::newRow("44100 stereo, three chunks") << 44100 << 2 << 17 * 44100 + 123;
        QTest::newRow("44100 stereo, two whole chunks") << 44100 << 2 << 16 * 44100;
        QTest::newRow("44100 stereo, two seconds") << 44100 << 2 << 2 * 44100 + 5;
        QTest::newRow("44100 stereo, empty") << 44100 << 2 << 0;
        QTest::newRow("22050 mono") << 22050 << 1 << 9 * 22050 + 999;
        QTest::newRow("96000 stereo") << 96000 << 2 << 9 * 96000 + 7;
        QTest::newRow("48000 5.1") << 48000 << 6 << 9 * 48000 + 500;
    }

    void chunkedDecodesToTheSingleStreamsLength() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString single = RowPath(m_dir.path(), QStringLiteral(".single.opus"));
        const QString chunked = RowPath(m_dir.path(), QStringLiteral(".chunked.opus"));
        const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // Surround carries a tone per channel, so a channel out of place shows.
        QVERIFY(channels > 2 ? WriteChannelTonesWav(source, rate, channels, format, frames)
                             : WriteMusicWav(source, rate, channels, frames, format));
        encodeWith(source, single, 0);
        encodeWith(source, chunked, 2);

        OpusFloats ours;
        OpusFloats theirs;
        QVERIFY(ReadOpusFloats(chunked, ours));
        QVERIFY(ReadOpusFloats(single, theirs));
        const auto expected = int64_t((int64_t(frames) * kOpusRate + rate - 1) / rate);
        QCOMPARE(ours.channels, channels);
        QCOMPARE(ours.inputRate, uint32_t(rate));
        QCOMPARE(theirs.total, expected);
        QCOMPARE(ours.total, expected);
        QCOMPARE(int64_t(ours.samples.size()) / channels, expected);

        const QString said = OpusinfoSays(chunked, RowPath(m_dir.path(), QStringLiteral(".opusinfo.txt")));
        QVERIFY2(said.contains(QStringLiteral("Logical stream 1 ended")) &&
                     !said.contains(QStringLiteral("WARNING")) && !said.contains(QStringLiteral("ERROR")),
                 qPrintable(said));
        const QString decoded = RowPath(m_dir.path(), QStringLiteral(".opusdec.wav"));
        QVERIFY(
            RunTool(m_opusdec, {QStringLiteral("--quiet"), QStringLiteral("--rate"), QStringLiteral("48000"),
                                QStringLiteral("--force-wav"), chunked, decoded}));
        WavContent opusdec;
        QVERIFY(ReadWav(decoded, opusdec));
        QCOMPARE(int64_t(opusdec.samples.size()) / channels, expected);
        if (channels > 2) {
            // In the Vorbis order inside the file; FFmpeg gives them back in the WAVE order.
            const QString ffmpegWav = RowPath(m_dir.path(), QStringLiteral(".ffmpeg.wav"));
            QVERIFY(
                RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                   chunked, QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), ffmpegWav}));
            WavContent back;
            QVERIFY(ReadWav(ffmpegWav, back));
            QCOMPARE(int64_t(back.samples.size()) / channels, expected);
            VerifyChannelTones(back.samples, channels, kOpusRate);
        }
    }

    // The difference between the chunked and the single-stream decode is the two encodes' own coding
    // noise; at a join it must be no louder than that noise is anywhere else in the file (3 dB of margin
    // over the loudest 100 ms window away from the joins). A join whose encoder had not settled, or
    // whose packets were misplaced by even a few samples, stands out by 10 dB and more. At a constant
    // bit rate from 48 kHz (no resampler between) the settled encoder codes what the single one does,
    // so the two decodes are the same everywhere, at the joins as well.
    void joinsDifferNoMoreThanTheRest_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("vbr");
        QTest::newRow("44100") << 44100 << 1;
        QTest::newRow("48000") << 48000 << 1;
        QTest::newRow("48000 constant bit rate") << 48000 << 0;
    }

    void joinsDifferNoMoreThanTheRest() {
        QFETCH(int, rate);
        QFETCH(int, vbr);
        const int channels = 2;
        const OutputSettings settings = OpusSettings(128, vbr);
        const auto plan = MakeOpusChunkPlan(channels, uint32_t(rate), 128000, vbr != 0);
        QVERIFY(plan);
        const int64_t chunk = plan->chunkFrames();
        const int64_t frames = 3 * chunk + rate * 2;
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString single = RowPath(m_dir.path(), QStringLiteral(".single.opus"));
        const QString chunked = RowPath(m_dir.path(), QStringLiteral(".chunked.opus"));
        QVERIFY(WriteMusicWav(source, rate, channels, frames, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
        encodeWith(source, single, 0, settings);
        encodeWith(source, chunked, 2, settings);
        OpusFloats ours;
        OpusFloats theirs;
        QVERIFY(ReadOpusFloats(chunked, ours));
        QVERIFY(ReadOpusFloats(single, theirs));
        QCOMPARE(ours.samples.size(), theirs.samples.size());

        std::vector<int64_t> joins;
        for (int64_t k = 1; k * chunk < frames; ++k)
            joins.push_back(k * chunk * kOpusRate / rate);
        const JoinMeasure measure =
            MeasureJoins(theirs.samples, ours.samples, channels, joins, kOpusRate / 10);
        qInfo("Opus at %d Hz, %s, chunked against single: %s", rate, vbr ? "VBR" : "CBR",
              qPrintable(measure.text()));
        QVERIFY2(measure.worstJoin() <= measure.worstElsewhere() + 3.0, qPrintable(measure.text()));
        if (rate != kOpusRate)
            return;
        // At 48 kHz the source itself is the reference: near a join the chunked encode is as close to
        // it as the single one is in the same stretch.
        const std::vector<float> music = MusicLike(rate, channels, frames);
        for (const int64_t window : {int64_t(kOpusRate / 10), int64_t(kOpusRate / 50)}) {
            const ErrorAtJoins errors =
                MeasureErrorAtJoins(music, theirs.samples, ours.samples, channels, joins, window);
            qInfo("Opus, %lld ms windows: %s", (long long)(window * 1000 / kOpusRate),
                  qPrintable(errors.text()));
            QVERIFY2(errors.worstExcess() <= 3.0, qPrintable(errors.text()));
        }
    }

    // The tag writer fills the comment header of a joined stream as of a single one, the audio intact.
    void tagsAreWrittenIntoTheJoinedStream() {
        const QString source = path(QStringLiteral("tags.wav"));
        const QString opus = path(QStringLiteral("tags.opus"));
        const int frames = 10 * 48000;
        QVERIFY(WriteMusicWav(source, 48000, 2, frames, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const TagTexts texts = {QStringLiteral("Artïst"),  QStringLiteral("Album Artist"),
                                QStringLiteral("Album"),   QStringLiteral("3/12"),
                                QStringLiteral("Title ✓"), QStringLiteral("Genre"),
                                QStringLiteral("2024"),    QStringLiteral("A comment")};
        CConversionTask task = MakeWavTask(source, opus, OpusSettings());
        SetTaskTexts(task, texts);
        const ChunkedResult result = RunChunked(task, OpusSettings(), 2);
        QVERIFY2(result.end.converted, qPrintable(result.observer->errors().join(u'\n')));

        TagLib::Ogg::Opus::File file(QFile::encodeName(opus).constData());
        QVERIFY(file.isValid());
        const TagLib::Ogg::FieldListMap fields = file.tag()->fieldListMap();
        QCOMPARE(QString::fromStdWString(fields["TITLE"].front().toWString()), texts[TagTitle]);
        QCOMPARE(QString::fromStdWString(fields["ARTIST"].front().toWString()), texts[TagArtist]);
        OpusFloats content;
        QVERIFY(ReadOpusFloats(opus, content));
        QCOMPARE(content.total, int64_t(frames));
    }

    // Cancel while the chunks are coded: the task ends as cancelled, short of its end, and no chunk
    // thread outlives it.
    void cancelEndsEveryChunkThread() {
        const QString source = path(QStringLiteral("cancel.wav"));
        const QString opus = path(QStringLiteral("cancel.opus"));
        QVERIFY(WriteMusicWav(source, 48000, 2, 60 * 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const CConversionTask task = MakeWavTask(source, opus, OpusSettings());
        const int threadsBefore = ThreadCount();
        const ChunkedResult result = RunChunked(task, OpusSettings(), 3, 0.3);
        QVERIFY(!result.end.converted);
        QVERIFY(!result.end.abandoned);
        QVERIFY(result.samplesDone < task.totalOutputSamples);
        QCOMPARE(ThreadCount(), threadsBefore);
        QVERIFY(result.observer->errors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOpusChunks)
#include "tst_opus_chunks.moc"
