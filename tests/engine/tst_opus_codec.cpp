// Ogg Opus through the threaded pipeline: WAV to Opus checked with opusfile and opusdec, Opus made by
// opusenc to WAV and MP3, channel order against FFmpeg, the bit rate settings, the properties reader,
// the tags read back with TagLib, and damaged and chained sources.
#include "engine/formats/format_table.h"
#include "engine/formats/opus/opus_codec.h"
#include "engine/formats/opus/opus_format.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/channel_tones.h"
#include "tests/support/damaged_file.h"
#include "tests/support/decoder_run.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <opus/opusfile.h>
#include <sndfile.h>
#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

using namespace fixture;

namespace {

constexpr int kOpusRate = 48000;

// A whole Opus file as opusfile decodes it, at 48 kHz.
struct OpusContent {
    int channels = 0;
    uint32_t inputRate = 0; // the OpusHead's record of the encoder's input
    int mappingFamily = -1;
    int64_t totalFrames = 0; // op_pcm_total
    opus_int32 bitrate = 0;
    std::vector<int32_t> samples; // interleaved, full scale, in opusfile's (Vorbis) channel order
};

bool ReadOpus(const QString& path, OpusContent& content) {
    int error = 0;
    OggOpusFile* file = op_open_file(QFile::encodeName(path).constData(), &error);
    if (!file)
        return false;
    const OpusHead* head = op_head(file, -1);
    content.channels = head->channel_count;
    content.inputRate = head->input_sample_rate;
    content.mappingFamily = head->mapping_family;
    content.totalFrames = op_pcm_total(file, -1);
    content.bitrate = op_bitrate(file, -1);
    content.samples.clear();
    std::vector<opus_int16> pcm(size_t(5760 * content.channels));
    bool ok = true;
    for (;;) {
        const int frames = op_read(file, pcm.data(), int(pcm.size()), nullptr);
        if (frames == 0)
            break;
        if (frames < 0) {
            ok = false;
            break;
        }
        for (int i = 0; i < frames * content.channels; ++i)
            content.samples.push_back(int32_t(pcm[size_t(i)]) * 65536);
    }
    op_free(file);
    return ok;
}

OutputSettings OpusSettings(int bitrate = 128, int vbr = 1) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Opus;
    settings.opusBitrate = bitrate;
    settings.opusVbr = vbr;
    return settings;
}

OutputSettings Mp3Settings() {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Mp3;
    return settings;
}

// The frames a `frames`-frame input at `rate` lasts at 48 kHz.
double FramesAt48k(int64_t frames, int rate) {
    return double(frames) * kOpusRate / rate;
}

} // namespace

class TestOpusCodec : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_opusenc;
    QString m_opusdec;
    QString m_ffmpeg;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Our encoder, WAV fixture to Opus, through the pipeline.
    void encode(const QString& wav, const QString& opus, const OutputSettings& settings = OpusSettings(),
                const std::function<void(CConversionTask&)>& edit = {}) {
        CConversionTask task = MakeWavTask(wav, opus, settings);
        QCOMPARE(task.needsResampling, 0);
        if (edit)
            edit(task);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
    }

    // An Opus file of opusenc's own from a WAV fixture.
    void opusencFile(const QString& wav, const QString& opus) {
        QVERIFY(RunTool(m_opusenc, {QStringLiteral("--quiet"), wav, opus}));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_opusenc = QStandardPaths::findExecutable(QStringLiteral("opusenc"));
        m_opusdec = QStandardPaths::findExecutable(QStringLiteral("opusdec"));
        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!m_opusenc.isEmpty() && !m_opusdec.isEmpty(), "opus-tools is not installed");
    }

    // WAV -> Opus -> WAV: the Opus stream keeps the channels, records the source's rate and decodes to
    // the source's length; back through our decoder the WAV is 48 kHz and of that length again.
    void wavToOpusAndBack_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("frames");
        const int pcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const int pcm24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        // Lengths that end inside an Opus frame and inside a chunk of the encoder.
        QTest::newRow("48000 stereo 16-bit") << 48000 << 2 << pcm16 << 2 * 48000 + 4095;
        QTest::newRow("48000 mono 24-bit") << 48000 << 1 << pcm24 << 48000 + 77;
        QTest::newRow("44100 stereo 16-bit") << 44100 << 2 << pcm16 << 2 * 44100 + 123;
        QTest::newRow("44100 stereo 24-bit") << 44100 << 2 << pcm24 << 3 * 44100 + 1;
        QTest::newRow("22050 mono 16-bit") << 22050 << 1 << pcm16 << 22050 + 999;
        QTest::newRow("48000 5.1 16-bit") << 48000 << 6 << pcm16 << 48000 + 500;
    }
    void wavToOpusAndBack() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, format);
        QFETCH(int, frames);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString opus = RowPath(m_dir.path(), QStringLiteral(".opus"));
        const QString back = RowPath(m_dir.path(), QStringLiteral(".back.wav"));
        QVERIFY(WriteChannelTonesWav(source, rate, channels, format, frames));
        encode(source, opus);

        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QCOMPARE(content.channels, channels);
        QCOMPARE(content.inputRate, uint32_t(rate));
        QCOMPARE(content.mappingFamily, channels <= 2 ? 0 : 1);
        const int64_t decoded = int64_t(content.samples.size()) / channels;
        QCOMPARE(decoded, content.totalFrames);
        // To the sample at 48 kHz; from another rate within one sample of the same length in seconds.
        QVERIFY2(std::abs(double(decoded) - FramesAt48k(frames, rate)) <= (rate == kOpusRate ? 0.0 : 1.0),
                 qPrintable(
                     QStringLiteral("%1 frames decoded of %2 at %3 Hz").arg(decoded).arg(frames).arg(rate)));

        const CConversionTask task = MakeTask(opus, back, WavSettings());
        QCOMPARE(task.sourceSampleRate, uint32_t(kOpusRate));
        if (channels > 2) {
            // WAV outputs hold two channels at most: the decoder's own output is checked instead.
            const std::vector<int32_t> decodedSamples = DecodedSamples(task, DecodeOpus);
            QCOMPARE(int64_t(decodedSamples.size()) / channels, decoded);
            VerifyChannelTones(decodedSamples, channels, kOpusRate);
            return;
        }
        const TaskResult result = RunTask(task, WavSettings());
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent out;
        QVERIFY(ReadWav(back, out));
        QCOMPARE(out.sampleRate, kOpusRate);
        QCOMPARE(out.channels, channels);
        QCOMPARE(int64_t(out.samples.size()) / channels, decoded);
        VerifyChannelTones(out.samples, channels, kOpusRate);
    }

    void emptySourceGivesAnEmptyStream() {
        const QString source = path(QStringLiteral("empty.wav"));
        const QString opus = path(QStringLiteral("empty.opus"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0));
        encode(source, opus);
        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QCOMPARE(content.channels, 2);
        QVERIFY(content.samples.empty());
    }

    // opusdec, another reader of the stream, finds the same length to the sample.
    void opusdecReadsOurStream() {
        const QString source = path(QStringLiteral("opusdec.wav"));
        const QString opus = path(QStringLiteral("opusdec.opus"));
        const QString decoded = path(QStringLiteral("opusdec.out.wav"));
        const int frames = 2 * 48000 + 321;
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        encode(source, opus);
        QVERIFY(RunTool(m_opusdec, {QStringLiteral("--quiet"), QStringLiteral("--rate"),
                                    QStringLiteral("48000"), opus, decoded}));
        WavContent theirs;
        QVERIFY(ReadWav(decoded, theirs));
        QCOMPARE(theirs.sampleRate, 48000);
        QCOMPARE(theirs.channels, 2);
        QCOMPARE(int64_t(theirs.samples.size()) / 2, int64_t(frames));
        VerifyChannelTones(theirs.samples, 2, 48000);
    }

    // Channels beyond stereo travel in the Vorbis order inside the file: FFmpeg, which maps them to the
    // WAVE order, finds each speaker's tone where the source had it, and so does our decoder reading
    // opusenc's file.
    void surroundChannelsKeepTheirPlaces() {
        if (m_ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString source = path(QStringLiteral("surround.wav"));
        const QString ours = path(QStringLiteral("surround.opus"));
        const QString theirs = path(QStringLiteral("surround.opusenc.opus"));
        const QString ffmpegWav = path(QStringLiteral("surround.ffmpeg.wav"));
        const QString back = path(QStringLiteral("surround.back.wav"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 6, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000));
        encode(source, ours);
        QVERIFY(RunTool(m_ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), ours,
                                   QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), ffmpegWav}));
        WavContent out;
        QVERIFY(ReadWav(ffmpegWav, out));
        QCOMPARE(out.channels, 6);
        VerifyChannelTones(out.samples, 6, 48000);

        opusencFile(source, theirs);
        const CConversionTask task = MakeTask(theirs, back, WavSettings());
        QCOMPARE(task.sourceChannels, 6u);
        VerifyChannelTones(DecodedSamples(task, DecodeOpus), 6, 48000);
    }

    // The bit rate is per stereo pair, and CBR holds it.
    void bitrateSettings_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<int>("expected"); // bit/s of the stream
        QTest::newRow("stereo 64") << 2 << 64 << 64000;
        QTest::newRow("stereo 192") << 2 << 192 << 192000;
        QTest::newRow("mono 64") << 1 << 64 << 32000;
        QTest::newRow("5.1 96") << 6 << 96 << 288000;
    }
    void bitrateSettings() {
        QFETCH(int, channels);
        QFETCH(int, bitrate);
        QFETCH(int, expected);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString opus = RowPath(m_dir.path(), QStringLiteral(".opus"));
        // Noise: content that takes whatever the encoder gives it.
        uint32_t state = 99;
        QVERIFY(
            WriteWav(source, 48000, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4 * 48000, [&](int64_t, int) {
                state = state * 1664525u + 1013904223u;
                return 0.5 * (double(state >> 8) / double(1 << 24) - 0.5);
            }));
        encode(source, opus, OpusSettings(bitrate, 0));
        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QVERIFY2(std::abs(content.bitrate - expected) < expected / 10,
                 qPrintable(QStringLiteral("%1 bit/s").arg(content.bitrate)));
    }

    // Opus files of opusenc's to WAV and MP3: 48 kHz, the file's channels and its length.
    void opusencSourceToWavAndMp3_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("output");
        QTest::newRow("44100 stereo to WAV") << 44100 << 2 << int(AudioFormat::Wav);
        QTest::newRow("48000 mono to WAV") << 48000 << 1 << int(AudioFormat::Wav);
        QTest::newRow("44100 stereo to MP3") << 44100 << 2 << int(AudioFormat::Mp3);
        QTest::newRow("48000 mono to MP3") << 48000 << 1 << int(AudioFormat::Mp3);
    }
    void opusencSourceToWavAndMp3() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, output);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString opus = RowPath(m_dir.path(), QStringLiteral(".opus"));
        const QString out = RowPath(m_dir.path(), output == AudioFormat::Wav ? QStringLiteral(".out.wav")
                                                                             : QStringLiteral(".out.mp3"));
        const int frames = 2 * rate + 555;
        QVERIFY(WriteChannelTonesWav(wav, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        opusencFile(wav, opus);
        OpusContent source;
        QVERIFY(ReadOpus(opus, source));

        const OutputSettings settings = output == AudioFormat::Wav ? WavSettings() : Mp3Settings();
        const CConversionTask task = MakeTask(opus, out, settings);
        QCOMPARE(task.sourceSampleRate, uint32_t(kOpusRate));
        QCOMPARE(task.sourceChannels, uint32_t(channels));
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));

        WavContent decoded;
        QVERIFY(ReadWav(out, decoded)); // libsndfile decodes MP3 too
        QCOMPARE(decoded.sampleRate, kOpusRate);
        QCOMPARE(decoded.channels, channels);
        const int64_t decodedFrames = int64_t(decoded.samples.size()) / channels;
        if (output == AudioFormat::Wav) {
            QCOMPARE(decodedFrames, source.totalFrames);
        } else {
            // MP3 adds its own delay and padding.
            QVERIFY2(std::abs(double(decodedFrames) - double(source.totalFrames)) < 0.06 * kOpusRate,
                     qPrintable(QString::number(decodedFrames)));
        }
        QVERIFY2(std::abs(double(source.totalFrames) - FramesAt48k(frames, rate)) <= 1.0,
                 qPrintable(QString::number(source.totalFrames)));
        VerifyChannelTones(decoded.samples, channels, kOpusRate);
    }

    void propertiesReaderTellsTheStream() {
        const QString source = path(QStringLiteral("props.wav"));
        const QString opus = path(QStringLiteral("props.opus"));
        const int frames = 3 * 44100 + 17;
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        encode(source, opus, OpusSettings(96, 0));
        OpusContent content;
        QVERIFY(ReadOpus(opus, content));

        MediaProperties read;
        ReadOpusProperties(read, opus, {});
        QVERIFY(!read.unreadable);
        QCOMPARE(read.channels, 2u);
        QCOMPARE(read.sampleRate, uint32_t(kOpusRate));
        QCOMPARE(read.headerSampleRate.value_or(0), 44100u);
        QCOMPARE(read.totalSamples, content.totalFrames * 2);
        QVERIFY2(std::abs(read.duration - double(frames) / 44100) < 1.0 / 44100,
                 qPrintable(QString::number(read.duration)));
        QVERIFY(read.bitrate.has_value());
        QVERIFY2(std::abs(*read.bitrate - 96) <= 10, qPrintable(QString::number(*read.bitrate)));
        // The tag writer always adds the encoder text.
        QCOMPARE(read.tagTypes, TagType(TagKind::VorbisComment));

        MediaProperties notOpus;
        ReadOpusProperties(notOpus, source, {});
        QVERIFY(notOpus.unreadable);
    }

    // The eight texts and the encoder text land in the OpusTags; TagLib and our reader read them back.
    void tagsAreWrittenAndReadBack() {
        const QString source = path(QStringLiteral("tags.wav"));
        const QString opus = path(QStringLiteral("tags.opus"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000));
        const TagTexts texts = {QStringLiteral("Artïst"),  QStringLiteral("Album Ärtist"),
                                QStringLiteral("Albüm"),   QStringLiteral("3/12"),
                                QStringLiteral("Title ✓"), QStringLiteral("Genre"),
                                QStringLiteral("2024"),    QStringLiteral("A comment")};
        encode(source, opus, OpusSettings(), [&](CConversionTask& task) { SetTaskTexts(task, texts); });

        TagLib::Ogg::Opus::File file(QFile::encodeName(opus).constData());
        QVERIFY(file.isValid());
        // The names players and taggers read: ALBUMARTIST, and the track's number and total apart.
        TagTexts written = texts;
        written[TagTrack] = QStringLiteral("3");
        const TagLib::Ogg::FieldListMap fields = file.tag()->fieldListMap();
        for (int field = 0; field < kTagFieldCount; ++field) {
            const char* key =
                field == TagAlbumArtist ? "ALBUMARTIST" : TextTagKeysOf(TagField(field)).vorbis[0];
            QVERIFY2(fields.contains(key), key);
            QCOMPARE(QString::fromStdWString(fields[key].front().toWString()), written[size_t(field)]);
        }
        QVERIFY(!fields.contains("ALBUM ARTIST"));
        QCOMPARE(QString::fromStdWString(fields["TRACKTOTAL"].front().toWString()), QStringLiteral("12"));
        QVERIFY(fields.contains(TagLib::String(kEncodedByKey).upper()));
        // The audio is untouched by the rewrite of the header.
        OpusContent content;
        QVERIFY(ReadOpus(opus, content));
        QCOMPARE(content.totalFrames, int64_t(48000));

        MediaProperties read;
        ReadOpusProperties(read, opus, {});
        QCOMPARE(read.tagTypes, TagType(TagKind::VorbisComment));
        // The list joins the number and its total again.
        for (int field = 0; field < kTagFieldCount; ++field)
            QCOMPARE(read.tags[size_t(field)], texts[size_t(field)]);
    }

    // Sources that are not Opus or lost their headers fail with the reason and leave no output; a cut
    // in the audio converts what is there.
    void damagedSources_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expectedError"); // empty: converts what is readable
        const QString invalid = QStringLiteral("Invalid ogg opus stream");
        QTest::newRow("not opus") << QStringLiteral("wav") << invalid;
        QTest::newRow("empty file") << QStringLiteral("empty")
                                    << QStringLiteral("File Error: The file is empty");
        QTest::newRow("cut inside the headers") << QStringLiteral("cut-headers") << invalid;
        QTest::newRow("cut inside the audio") << QStringLiteral("cut-audio") << QString();
        QTest::newRow("garbage inside the audio") << QStringLiteral("garbage") << QString();
    }
    void damagedSources() {
        QFETCH(QString, damage);
        QFETCH(QString, expectedError);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".src.wav"));
        const QString source = RowPath(m_dir.path(), QStringLiteral(".opus"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".out.wav"));
        const int frames = 5 * 48000;
        QVERIFY(WriteChannelTonesWav(wav, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        encode(wav, source);
        // The task is made while the file is whole, as the list read it before it was damaged.
        const CConversionTask task = MakeTask(source, output, WavSettings());
        QVERIFY(DamageFile(source, damage, wav, 60));

        const TaskResult result = RunTask(task, WavSettings());
        if (expectedError.isEmpty()) {
            QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
            WavContent out;
            QVERIFY(ReadWav(output, out));
            // What was readable, and nothing invented after it.
            const size_t decoded = out.samples.size() / 2;
            QVERIFY2(decoded > size_t(frames) / 4 && decoded <= size_t(frames),
                     qPrintable(QString::number(decoded)));
            VerifyChannelTones(out.samples, 2, kOpusRate);
        } else {
            QCOMPARE(result.observer->errors(), QStringList{expectedError});
            QCOMPARE(result.result, 0);
            QVERIFY(!result.running);
            // Nothing was decoded, so the output the WAV encoder had begun holds no audio (a failed task
            // keeps what its encoder wrote, whatever the source).
            WavContent out;
            QVERIFY(!ReadWav(output, out) || out.samples.empty());
        }
    }

    // Chained streams: links of one layout join; a link with another channel count ends the task with
    // the read error rather than being read as the first link's layout.
    void chainedSources_data() {
        QTest::addColumn<int>("secondChannels");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("same layout") << 2 << QString();
        QTest::newRow("stereo then mono")
            << 1 << QStringLiteral("The file changes its channel count after 00:00:01.");
    }
    void chainedSources() {
        QFETCH(int, secondChannels);
        QFETCH(QString, expectedError);
        const QString firstWav = RowPath(m_dir.path(), QStringLiteral(".1.wav"));
        const QString secondWav = RowPath(m_dir.path(), QStringLiteral(".2.wav"));
        const QString first = RowPath(m_dir.path(), QStringLiteral(".1.opus"));
        const QString second = RowPath(m_dir.path(), QStringLiteral(".2.opus"));
        const QString chained = RowPath(m_dir.path(), QStringLiteral(".opus"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".out.wav"));
        QVERIFY(WriteChannelTonesWav(firstWav, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000));
        QVERIFY(
            WriteChannelTonesWav(secondWav, 48000, secondChannels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 24000));
        encode(firstWav, first);
        encode(secondWav, second);
        QFile a(first);
        QFile b(second);
        QFile c(chained);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && c.open(QIODevice::WriteOnly));
        c.write(a.readAll() + b.readAll());
        c.close();

        const CConversionTask task = MakeTask(chained, output, WavSettings());
        const TaskResult result = RunTask(task, WavSettings());
        QCOMPARE(result.observer->errors(),
                 expectedError.isEmpty() ? QStringList{} : QStringList{expectedError});
        QCOMPARE(result.running, expectedError.isEmpty());
        if (expectedError.isEmpty()) {
            WavContent out;
            QVERIFY(ReadWav(output, out));
            QCOMPARE(int64_t(out.samples.size()) / 2, int64_t(48000 + 24000));
        }
    }

    void encoderFailuresStopAndWriteNothing_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::newRow("no channels") << 0 << 48000;
        QTest::newRow("more channels than a layout") << 9 << 48000;
        QTest::newRow("no rate") << 2 << 0;
    }
    void encoderFailuresStopAndWriteNothing() {
        QFETCH(int, channels);
        QFETCH(int, rate);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".opus"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 15));
        CConversionTask task = MakeWavTask(source, output, OpusSettings());
        task.outputChannels = channels;
        task.outputSampleRate = rate;
        const TaskResult result = RunTask(task, OpusSettings());
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Invalid Ogg Opus format.")});
        QVERIFY(!QFileInfo::exists(output));
    }

    void writeFailureIsReported() {
        const QString source = path(QStringLiteral("big.wav"));
        const QString output = path(QStringLiteral("big.opus"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000 * 10));
        const OutputSettings settings = OpusSettings(256, 0);
        const TaskResult result =
            RunTaskWithFileSizeLimit(MakeWavTask(source, output, settings), settings, 20000);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Output file write error")});
        QVERIFY(QFileInfo(output).size() <= 20000);
    }
};

QTEST_GUILESS_MAIN(TestOpusCodec)
#include "tst_opus_codec.moc"
