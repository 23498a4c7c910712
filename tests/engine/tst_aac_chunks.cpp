// AAC encoded in parallel chunks through the threaded pipeline: FFmpeg decodes the joined M4A to the
// source's length as it does the single-stream one, its joins differ from a single-stream encode no
// more than the rest of it does, the tags are written into it, and a cancel in the middle ends every
// chunk thread.
#include "engine/formats/m4a/aac_chunks.h"
#include "tests/engine/chunked_codec_fixture.h"
#include "tests/engine/m4a_codec_fixture.h"

#include <QTest>

using namespace m4atest;
using namespace chunktest;

namespace {

// The whole file as ffmpeg decodes it (the edit list applied), in floats.
bool FfmpegFloats(const QString& file, std::vector<float>& samples) {
    const QString raw = file + QStringLiteral(".f32");
    if (!RunTool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                  file, QStringLiteral("-f"), QStringLiteral("f32le"), raw}))
        return false;
    QFile in(raw);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    samples.resize(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return true;
}

// The stream's chunk length, as the encoder stage cuts it for the task's rate and channels.
int64_t ChunkFramesOf(int rate, int channels) {
    if (!LoadFfmpeg())
        return 0;
    const AVCodec* codec = Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* encoder = Ffmpeg().avcodec_alloc_context3(codec);
    encoder->sample_rate = rate;
    encoder->frame_size = 1024; // what FFmpeg's AAC encoder codes, once open
    Ffmpeg().av_channel_layout_default(&encoder->ch_layout, channels);
    const int64_t frames = AacChunkShapeOf(*encoder).chunkFrames;
    Ffmpeg().avcodec_free_context(&encoder);
    return frames;
}

} // namespace

class TestAacChunks : public M4aCodecFixture {
    Q_OBJECT

    // The frames of a file as our decoder gives them, converted back to WAV through the pipeline.
    int64_t DecodedFrames(const QString& m4a) {
        const QString wav = m4a + QStringLiteral(".back.wav");
        const CConversionTask task = MakeTask(m4a, wav, WavSettings());
        const TaskResult result = RunTask(task, WavSettings());
        WavContent back;
        if (!result.running || !ReadWav(wav, back) || back.channels == 0)
            return -1;
        return int64_t(back.samples.size()) / back.channels;
    }

    void encodeWith(const QString& wav, const QString& m4a, uint32_t threads,
                    const OutputSettings& settings) {
        const CConversionTask task = MakeWavTask(wav, m4a, settings);
        const ChunkedResult result = RunChunked(task, settings, threads);
        QVERIFY2(result.end.converted, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
    }

private slots:
    void initTestCase() { setUpCase(); }

    // Several chunks, a length that ends inside a packet and one that ends on a chunk's end, a stream
    // shorter than one chunk, other rates, surround, and the quality mode.
    void chunkedDecodesToTheSourcesLength_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("vbr");
        const int chunk = int(ChunkFramesOf(44100, 2));
        QTest::newRow("44100 stereo, three chunks") << 44100 << 2 << 17 * 44100 + 123 << 0;
        QTest::newRow("44100 stereo, two whole chunks") << 44100 << 2 << 2 * chunk << 0;
        QTest::newRow("44100 stereo, two seconds") << 44100 << 2 << 2 * 44100 + 5 << 0;
        QTest::newRow("44100 stereo, quality mode") << 44100 << 2 << 10 * 44100 + 77 << 1;
        QTest::newRow("22050 mono") << 22050 << 1 << 9 * 22050 + 999 << 0;
        QTest::newRow("96000 stereo") << 96000 << 2 << 9 * 96000 + 7 << 0;
        QTest::newRow("48000 5.1") << 48000 << 6 << 9 * 48000 + 500 << 0;
    }

    void chunkedDecodesToTheSourcesLength() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(int, vbr);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString single = RowPath(m_dir.path(), QStringLiteral(".single.m4a"));
        const QString chunked = RowPath(m_dir.path(), QStringLiteral(".chunked.m4a"));
        const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        // Converted back to WAV, a source above 48 kHz comes back at 48 kHz.
        const int64_t backFrames = rate <= 48000 ? frames : (int64_t(frames) * 48000 + rate - 1) / rate;
        // Surround carries a tone per channel, so a channel out of place shows.
        QVERIFY(channels > 2 ? WriteChannelTonesWav(source, rate, channels, format, frames)
                             : WriteMusicWav(source, rate, channels, frames, format));
        const OutputSettings settings = AacSettings(192, vbr);
        encodeWith(source, single, 0, settings);
        encodeWith(source, chunked, 2, settings);

        // Our own decoder reads the edit list to the sample; FFmpeg's command line keeps the padding
        // at the end, alike in both files.
        QCOMPARE(DecodedFrames(single), backFrames);
        QCOMPARE(DecodedFrames(chunked), backFrames);
        QCOMPARE(FfmpegFrames(chunked, channels), FfmpegFrames(single, channels));
        const QMap<QString, QString> probed = Probe(chunked, chunked + QStringLiteral(".probe"));
        QCOMPARE(probed.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
        QCOMPARE(probed.value(QStringLiteral("major_brand")), QStringLiteral("M4A "));
        QCOMPARE(probed.value(QStringLiteral("duration_ts")),
                 Probe(single, single + QStringLiteral(".probe")).value(QStringLiteral("duration_ts")));
        if (channels > 2) {
            const QString ffmpegWav = RowPath(m_dir.path(), QStringLiteral(".ffmpeg.wav"));
            QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), chunked,
                             QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), ffmpegWav}));
            WavContent back;
            QVERIFY(ReadWav(ffmpegWav, back));
            VerifyChannelTones(back.samples, channels, rate);
        }
    }

    // As for Opus: near a join the chunked decode differs from the single one no more than elsewhere
    // (3 dB of margin over the loudest 100 ms window away from the joins), and against the source its
    // coding error there is no louder than the single encode's in the same stretch. Packets joined a
    // frame off, or a chunk's encoder not settled, stand out by 10 dB and more. In the quality mode the
    // encoder keeps no rate control: once settled it codes as the single stream does, so the two
    // decodes are the same everywhere, at the joins as well.
    void joinsDifferNoMoreThanTheRest_data() {
        QTest::addColumn<int>("vbr");
        QTest::newRow("bit rate") << 0;
        QTest::newRow("quality") << 1;
    }

    void joinsDifferNoMoreThanTheRest() {
        QFETCH(int, vbr);
        const int rate = 44100;
        const int channels = 2;
        const int64_t chunk = ChunkFramesOf(rate, channels);
        const int64_t frames = 3 * chunk + rate * 2;
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString single = RowPath(m_dir.path(), QStringLiteral(".single.m4a"));
        const QString chunked = RowPath(m_dir.path(), QStringLiteral(".chunked.m4a"));
        QVERIFY(WriteMusicWav(source, rate, channels, frames, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
        const OutputSettings settings = AacSettings(192, vbr);
        encodeWith(source, single, 0, settings);
        encodeWith(source, chunked, 2, settings);
        std::vector<float> ours;
        std::vector<float> theirs;
        QVERIFY(FfmpegFloats(chunked, ours));
        QVERIFY(FfmpegFloats(single, theirs));
        QCOMPARE(ours.size(), theirs.size());

        std::vector<int64_t> joins;
        for (int64_t k = 1; k * chunk < frames; ++k)
            joins.push_back(k * chunk);
        const JoinMeasure measure = MeasureJoins(theirs, ours, channels, joins, rate / 10);
        qInfo("AAC %s, chunked against single: %s", vbr ? "quality" : "192 kbit/s",
              qPrintable(measure.text()));
        QVERIFY2(measure.worstJoin() <= measure.worstElsewhere() + 3.0, qPrintable(measure.text()));
        const std::vector<float> music = MusicLike(rate, channels, frames);
        for (const int64_t window : {int64_t(rate / 10), int64_t(rate / 50)}) {
            const ErrorAtJoins errors = MeasureErrorAtJoins(music, theirs, ours, channels, joins, window);
            qInfo("AAC, %lld ms windows: %s", (long long)(window * 1000 / rate), qPrintable(errors.text()));
            QVERIFY2(errors.worstExcess() <= 3.0, qPrintable(errors.text()));
        }
    }

    // The tag writer fills the item list of a joined file as of a single one, the audio intact.
    void tagsAreWrittenIntoTheJoinedFile() {
        const QString source = path(QStringLiteral("tags.wav"));
        const QString m4a = path(QStringLiteral("tags.m4a"));
        const int frames = 20 * 44100;
        QVERIFY(WriteMusicWav(source, 44100, 2, frames, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const TagTexts texts = {QStringLiteral("Artïst"),  QStringLiteral("Album Artist"),
                                QStringLiteral("Album"),   QStringLiteral("3/12"),
                                QStringLiteral("Title ✓"), QStringLiteral("Genre"),
                                QStringLiteral("2024"),    QStringLiteral("A comment")};
        CConversionTask task = MakeWavTask(source, m4a, AacSettings());
        SetTaskTexts(task, texts);
        const ChunkedResult result = RunChunked(task, AacSettings(), 2);
        QVERIFY2(result.end.converted, qPrintable(result.observer->errors().join(u'\n')));

        TagLib::MP4::File file(QFile::encodeName(m4a).constData());
        QVERIFY(file.isValid());
        QCOMPARE(QString::fromStdWString(file.tag()->title().toWString()), texts[TagTitle]);
        QCOMPARE(QString::fromStdWString(file.tag()->artist().toWString()), texts[TagArtist]);
        QCOMPARE(file.tag()->track(), 3u);
        QCOMPARE(DecodedFrames(m4a), int64_t(frames));
    }

    // Cancel while the chunks are coded: the task ends as cancelled, short of its end, and no chunk
    // thread outlives it.
    void cancelEndsEveryChunkThread() {
        const QString source = path(QStringLiteral("cancel.wav"));
        const QString m4a = path(QStringLiteral("cancel.m4a"));
        QVERIFY(WriteMusicWav(source, 44100, 2, 60 * 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        const CConversionTask task = MakeWavTask(source, m4a, AacSettings());
        const int threadsBefore = ThreadCount();
        const ChunkedResult result = RunChunked(task, AacSettings(), 3, 0.3);
        QVERIFY(!result.end.converted);
        QVERIFY(!result.end.abandoned);
        QVERIFY(result.samplesDone < task.totalOutputSamples);
        QCOMPARE(ThreadCount(), threadsBefore);
        QVERIFY(result.observer->errors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAacChunks)
#include "tst_aac_chunks.moc"
