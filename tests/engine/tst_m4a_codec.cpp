// M4A through the threaded pipeline: Apple Lossless copies 16- and 24-bit sources exactly (WAV and FLAC
// round trips), AAC keeps rate, channels and length (checked with ffprobe, ffmpeg and our decoder) at
// both bit rate modes, M4A files of ffmpeg's own convert to WAV and MP3, the properties reader, the
// MP4 tags read back with TagLib, and damaged sources and failing outputs.
#include "engine/formats/format_table.h"
#include "engine/formats/m4a/m4a_codec.h"
#include "engine/formats/m4a/m4a_format.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/channel_tones.h"
#include "tests/support/decoder_run.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

using namespace fixture;

namespace {

OutputSettings AacSettings(int bitrate = 192, int vbr = 0, int quality = 3) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Aac;
    settings.aacBitrate = bitrate;
    settings.aacVbr = vbr;
    settings.aacQuality = quality;
    return settings;
}

OutputSettings FormatSettings(int32_t format) {
    OutputSettings settings;
    settings.outputFormat = format;
    return settings;
}

// What ffprobe says of a file's first audio stream and its container, as "key=value" lines.
QMap<QString, QString> Probe(const QString& file, const QString& report) {
    QMap<QString, QString> values;
    if (!RunTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=codec_name,sample_rate,channels,duration_ts,bits_per_raw_sample:"
                                 "format=format_name:format_tags=major_brand"),
                  QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), QStringLiteral("-o"),
                  report, file}))
        return values;
    QFile text(report);
    if (!text.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : text.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals)).remove(QStringLiteral("TAG:"))] =
                QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

} // namespace

class TestM4aCodec : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Our encoder through the pipeline, from any source the fixtures read.
    void convert(const QString& source, const QString& output, const OutputSettings& settings,
                 const std::function<void(CConversionTask&)>& edit = {}) {
        CConversionTask task = MakeTask(source, output, settings);
        if (edit)
            edit(task);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
    }

    // ffmpeg's own M4A file of a WAV fixture, with `codec` and any further arguments.
    void ffmpegFile(const QString& wav, const QString& m4a, const QStringList& arguments) {
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                    QStringLiteral("-i"), wav} +
                            arguments + QStringList{QStringLiteral("-f"), QStringLiteral("ipod"), m4a}));
    }

    // The frames ffmpeg decodes of a file, by the size of its raw 32-bit output.
    int64_t FfmpegFrames(const QString& file, int channels) {
        const QString raw = file + QStringLiteral(".raw");
        if (!RunTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("s32le"), raw}))
            return -1;
        return QFileInfo(raw).size() / 4 / channels;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() &&
                     !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty(),
                 "ffmpeg is not installed");
    }

    // WAV -> ALAC: ffprobe sees Apple Lossless in an M4A file at the source's depth, and our decoder
    // gives back every sample of the source; 8-bit sources become 16 bits, exactly.
    void alacIsExact_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bits");
        const int wav = SF_FORMAT_WAV;
        // Lengths that end inside an ALAC frame and inside a chunk of the encoder.
        QTest::newRow("44100 stereo 16-bit") << 44100 << 2 << (wav | SF_FORMAT_PCM_16) << 16;
        QTest::newRow("96000 stereo 24-bit") << 96000 << 2 << (wav | SF_FORMAT_PCM_24) << 24;
        QTest::newRow("48000 mono 24-bit") << 48000 << 1 << (wav | SF_FORMAT_PCM_24) << 24;
        QTest::newRow("22050 stereo 8-bit") << 22050 << 2 << (wav | SF_FORMAT_PCM_U8) << 16;
        QTest::newRow("48000 5.1 16-bit") << 48000 << 6 << (wav | SF_FORMAT_PCM_16) << 16;
        QTest::newRow("44100 seven channels 24-bit") << 44100 << 7 << (wav | SF_FORMAT_PCM_24) << 24;
    }
    void alacIsExact() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, format);
        QFETCH(int, bits);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString alac = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const int frames = 2 * rate + 1234;
        QVERIFY(WriteChannelTonesWav(source, rate, channels, format, frames));
        convert(source, alac, FormatSettings(AudioFormat::Alac));

        const QMap<QString, QString> probe = Probe(alac, alac + QStringLiteral(".probe"));
        QCOMPARE(probe.value(QStringLiteral("codec_name")), QStringLiteral("alac"));
        QCOMPARE(probe.value(QStringLiteral("major_brand")), QStringLiteral("M4A "));
        QCOMPARE(probe.value(QStringLiteral("sample_rate")).toInt(), rate);
        QCOMPARE(probe.value(QStringLiteral("channels")).toInt(), channels);
        QCOMPARE(probe.value(QStringLiteral("duration_ts")).toLongLong(), int64_t(frames));
        QCOMPARE(FfmpegFrames(alac, channels), int64_t(frames));

        MediaProperties read;
        ReadM4aProperties(read, alac, {});
        QCOMPARE(read.bitsPerSample, uint32_t(bits));
        WavContent original;
        QVERIFY(ReadWav(source, original));
        const std::vector<int32_t> decoded =
            DecodedSamples(MakeTask(alac, path(QStringLiteral("unused.wav")), WavSettings()), DecodeM4a);
        QCOMPARE(decoded.size(), original.samples.size());
        QVERIFY(decoded == original.samples);
    }

    // WAV 24-bit -> FLAC -> ALAC -> FLAC: the last FLAC holds the first one's samples, all 24 bits.
    void flacToAlacToFlacIsExact() {
        const QString source = path(QStringLiteral("chain.wav"));
        const QString flac = path(QStringLiteral("chain.flac"));
        const QString alac = path(QStringLiteral("chain.m4a"));
        const QString back = path(QStringLiteral("chain.back.flac"));
        QVERIFY(WriteChannelTonesWav(source, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000 * 3 + 17));
        convert(source, flac, FormatSettings(AudioFormat::Flac));
        convert(flac, alac, FormatSettings(AudioFormat::Alac));
        convert(alac, back, FormatSettings(AudioFormat::Flac));
        WavContent first;
        WavContent last;
        QVERIFY(ReadWav(flac, first));
        QVERIFY(ReadWav(back, last));
        QCOMPARE(last.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
        QCOMPARE(last.samples.size(), first.samples.size());
        QVERIFY(last.samples == first.samples);
    }

    // WAV -> AAC in both modes: ffprobe sees AAC in an M4A file at the source's rate and channels, whose
    // edit list presents exactly the source's frames; our decoder delivers exactly those, ffmpeg (which
    // does not apply the end of the list) at most one AAC frame more; the tones come back.
    void aacKeepsTheStream_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("vbr");
        QTest::addColumn<int>("outputRate");
        QTest::newRow("44100 stereo CBR") << 44100 << 2 << 0 << 44100;
        QTest::newRow("48000 stereo VBR") << 48000 << 2 << 1 << 48000;
        QTest::newRow("22050 mono CBR") << 22050 << 1 << 0 << 22050;
        QTest::newRow("48000 5.1 CBR") << 48000 << 6 << 0 << 48000;
        QTest::newRow("48000 7.1 CBR") << 48000 << 8 << 0 << 48000;
        QTest::newRow("44100 seven channels CBR") << 44100 << 7 << 0 << 44100;
        // No AAC rate: the next one up.
        QTest::newRow("50000 stereo CBR") << 50000 << 2 << 0 << 64000;
    }
    void aacKeepsTheStream() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, vbr);
        QFETCH(int, outputRate);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString aac = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const int frames = 2 * rate + 777;
        QVERIFY(WriteChannelTonesWav(source, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        const OutputSettings settings = AacSettings(192, vbr);
        const CConversionTask task = MakeTask(source, aac, settings);
        QCOMPARE(task.outputSampleRate, outputRate);
        convert(source, aac, settings);

        // Frames of the output's rate; exact where the rate was kept.
        const auto expected = int64_t(std::llround(double(frames) * outputRate / rate));
        const int64_t slack = outputRate == rate ? 0 : 2;
        const QMap<QString, QString> probe = Probe(aac, aac + QStringLiteral(".probe"));
        QCOMPARE(probe.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
        QVERIFY(probe.value(QStringLiteral("format_name")).contains(QStringLiteral("m4a")));
        QCOMPARE(probe.value(QStringLiteral("major_brand")), QStringLiteral("M4A "));
        QCOMPARE(probe.value(QStringLiteral("sample_rate")).toInt(), outputRate);
        QCOMPARE(probe.value(QStringLiteral("channels")).toInt(), channels);
        const int64_t presented = probe.value(QStringLiteral("duration_ts")).toLongLong();
        QVERIFY2(std::abs(presented - expected) <= slack, qPrintable(QString::number(presented)));
        const int64_t byFfmpeg = FfmpegFrames(aac, channels);
        QVERIFY2(byFfmpeg >= presented && byFfmpeg < presented + 1024, qPrintable(QString::number(byFfmpeg)));

        const std::vector<int32_t> decoded =
            DecodedSamples(MakeTask(aac, path(QStringLiteral("unused.wav")), WavSettings()), DecodeM4a);
        QCOMPARE(int64_t(decoded.size()), presented * channels);
        VerifyChannelTones(decoded, channels, outputRate);
    }

    // Higher settings make bigger files, in both modes.
    void settingsOrderTheSize() {
        const QString source = path(QStringLiteral("sizes.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 4, [](int64_t f, int c) {
            // A tone over noise, so that every setting has something to spend its bits on.
            const double noise = double(int64_t((f * 2654435761LL + c * 40503LL) % 20001) - 10000) / 10000.0;
            return 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * double(f) / 44100.0) + 0.05 * noise;
        }));
        const auto sizeWith = [&](const OutputSettings& settings, const QString& name) -> qint64 {
            const QString output = path(name);
            convert(source, output, settings);
            return QFileInfo(output).size();
        };
        qint64 previous = 0;
        for (int quality = 1; quality <= 5; ++quality) {
            const qint64 size =
                sizeWith(AacSettings(192, 1, quality), QStringLiteral("q%1.m4a").arg(quality));
            QVERIFY2(size > previous,
                     qPrintable(QStringLiteral("quality %1: %2 bytes").arg(quality).arg(size)));
            previous = size;
        }
        previous = 0;
        for (const int kbps : {32, 96, 192, 320}) {
            const qint64 size = sizeWith(AacSettings(kbps, 0), QStringLiteral("b%1.m4a").arg(kbps));
            QVERIFY2(size > previous, qPrintable(QStringLiteral("%1 kbit/s: %2 bytes").arg(kbps).arg(size)));
            // Near the asked rate: four seconds at that rate, give or take a third.
            const double expected = kbps * 1000.0 / 8.0 * 4.0;
            QVERIFY2(std::abs(double(size) - expected) < expected / 3,
                     qPrintable(QStringLiteral("%1 kbit/s: %2 bytes").arg(kbps).arg(size)));
            previous = size;
        }
    }

    // M4A files of ffmpeg's own, AAC and ALAC, as sources of WAV and MP3 outputs.
    void ffmpegSourceToWavAndMp3_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("output");
        QTest::newRow("AAC stereo to WAV") << QStringLiteral("aac") << 44100 << 2 << int(AudioFormat::Wav);
        QTest::newRow("AAC mono to MP3") << QStringLiteral("aac") << 48000 << 1 << int(AudioFormat::Mp3);
        QTest::newRow("ALAC stereo to WAV") << QStringLiteral("alac") << 44100 << 2 << int(AudioFormat::Wav);
        QTest::newRow("ALAC stereo to MP3") << QStringLiteral("alac") << 48000 << 2 << int(AudioFormat::Mp3);
    }
    void ffmpegSourceToWavAndMp3() {
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, output);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString m4a = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const QString out = RowPath(m_dir.path(), output == AudioFormat::Wav ? QStringLiteral(".out.wav")
                                                                             : QStringLiteral(".out.mp3"));
        const int frames = 2 * rate + 555;
        QVERIFY(WriteChannelTonesWav(wav, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames));
        ffmpegFile(wav, m4a, {QStringLiteral("-c:a"), codec});

        const OutputSettings settings = FormatSettings(output);
        const CConversionTask task = MakeTask(m4a, out, settings);
        QCOMPARE(task.sourceFormat, int32_t(AudioFormat::Aac));
        QCOMPARE(task.sourceSampleRate, uint32_t(rate));
        QCOMPARE(task.sourceChannels, uint32_t(channels));
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));

        WavContent decoded;
        QVERIFY(ReadWav(out, decoded)); // libsndfile decodes MP3 too
        QCOMPARE(decoded.sampleRate, rate);
        QCOMPARE(decoded.channels, channels);
        const int64_t decodedFrames = int64_t(decoded.samples.size()) / channels;
        if (output == AudioFormat::Mp3) {
            // MP3 adds its own delay and padding.
            QVERIFY2(std::abs(decodedFrames - frames) < 0.06 * rate,
                     qPrintable(QString::number(decodedFrames)));
        } else if (codec == QStringLiteral("alac")) {
            QCOMPARE(decodedFrames, int64_t(frames));
            WavContent original;
            QVERIFY(ReadWav(wav, original));
            QVERIFY(decoded.samples == original.samples);
        } else {
            // ffmpeg's edit list counts in milliseconds, rounded down.
            QVERIFY2(decodedFrames <= frames && decodedFrames >= frames - rate / 1000 - 1,
                     qPrintable(QString::number(decodedFrames)));
        }
        VerifyChannelTones(decoded.samples, channels, rate);
    }

    // The reader tells what the encoders wrote: rate, channels, length, bit rate and, for ALAC, depth;
    // a ".m4a" name is AAC's whichever codec the file holds.
    void propertiesReaderTellsTheStream_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("sourceFormat");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("lowestKbps");
        QTest::addColumn<int>("highestKbps");
        QTest::newRow("AAC 192") << int(AudioFormat::Aac) << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 0 << 150
                                 << 230;
        QTest::newRow("ALAC 16-bit") << int(AudioFormat::Alac) << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 16
                                     << 100 << 1411;
        QTest::newRow("ALAC 24-bit") << int(AudioFormat::Alac) << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 24
                                     << 100 << 2117;
    }
    void propertiesReaderTellsTheStream() {
        QFETCH(int, format);
        QFETCH(int, sourceFormat);
        QFETCH(int, bits);
        QFETCH(int, lowestKbps);
        QFETCH(int, highestKbps);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString m4a = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const int frames = 3 * 44100 + 5;
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, sourceFormat, frames));
        convert(source, m4a, format == AudioFormat::Aac ? AacSettings() : FormatSettings(format));

        const AudioFormatEntry* entry = FormatOfFileName(m4a);
        QVERIFY(entry);
        QCOMPARE(entry->code, int32_t(AudioFormat::Aac));
        MediaProperties read;
        entry->readProperties(read, m4a, nullptr);
        QVERIFY(!read.unreadable);
        QCOMPARE(read.channels, 2u);
        QCOMPARE(read.sampleRate, 44100u);
        QCOMPARE(read.totalSamples, int64_t(frames) * 2);
        QCOMPARE(read.bitsPerSample, uint32_t(bits));
        QVERIFY(!read.floatingPoint);
        QVERIFY(std::abs(read.duration - double(frames) / 44100) < 1e-9);
        QVERIFY(read.bitrate);
        QVERIFY2(*read.bitrate >= lowestKbps && *read.bitrate <= highestKbps,
                 qPrintable(QString::number(*read.bitrate)));
        QVERIFY(read.messages.empty());
    }

    // The eight texts and the encoder text go into the MP4 item list, TagLib reads them back, and so
    // does the properties reader; an empty text leaves no item.
    void tagsAreWrittenAndReadBack_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("AAC") << int(AudioFormat::Aac);
        QTest::newRow("ALAC") << int(AudioFormat::Alac);
    }
    void tagsAreWrittenAndReadBack() {
        QFETCH(int, format);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString m4a = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        const TagTexts texts = {QStringLiteral("Artïst"),  QStringLiteral("Album Ärtist"),
                                QStringLiteral("Albüm"),   QStringLiteral("3/12"),
                                QStringLiteral("Title ✓"), QStringLiteral("Genre"),
                                QStringLiteral("2024"),    QStringLiteral("A comment")};
        convert(source, m4a, FormatSettings(format),
                [&](CConversionTask& task) { SetTaskTexts(task, texts); });

        TagLib::MP4::File file(QFile::encodeName(m4a).constData());
        QVERIFY(file.isValid());
        const TagLib::MP4::Tag& tag = *file.tag();
        const auto text = [&tag](const char* name) {
            const TagLib::String key(name, TagLib::String::Latin1);
            return tag.contains(key)
                       ? QString::fromStdWString(tag.item(key).toStringList().front().toWString())
                       : QString();
        };
        QCOMPARE(text("\251ART"), texts[TagArtist]);
        QCOMPARE(text("aART"), texts[TagAlbumArtist]);
        QCOMPARE(text("\251alb"), texts[TagAlbum]);
        QCOMPARE(text("\251nam"), texts[TagTitle]);
        QCOMPARE(text("\251gen"), texts[TagGenre]);
        QCOMPARE(text("\251day"), texts[TagDate]);
        QCOMPARE(text("\251cmt"), texts[TagComment]);
        QVERIFY(text("\251too").startsWith(QStringLiteral("Sonavert")));
        QVERIFY(tag.contains("trkn"));
        QCOMPARE(tag.item("trkn").toIntPair().first, 3);
        QCOMPARE(tag.item("trkn").toIntPair().second, 12);
        // The audio is untouched by the rewrite of the index.
        QCOMPARE(file.audioProperties()->channels(), 2);

        MediaProperties read;
        ReadM4aProperties(read, m4a, {});
        QCOMPARE(read.tagTypes, TagType(TagKind::Mp4));
        for (int field = 0; field < kTagFieldCount; ++field)
            QCOMPARE(read.tags[size_t(field)], texts[size_t(field)]);
        QCOMPARE(read.totalSamples, int64_t(44100) * 2);
    }

    // Sources that are no M4A, lost their index or were cut short fail with the reason and give no
    // audio.
    void damagedSources_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expectedError");
        const QString invalid = QStringLiteral("Invalid Format!");
        QTest::newRow("not m4a") << QStringLiteral("wav") << invalid;
        QTest::newRow("empty file") << QStringLiteral("empty")
                                    << QStringLiteral("File Error: The file is empty");
        // Our files keep their index at the end: cut anywhere, they have none.
        QTest::newRow("index cut off") << QStringLiteral("cut-index") << invalid;
        // Files with the index first (ffmpeg's faststart) still name the whole length.
        QTest::newRow("audio cut off") << QStringLiteral("cut-audio")
                                       << QStringLiteral("The file is cut off or damaged after 00:00:02.");
    }
    void damagedSources() {
        QFETCH(QString, damage);
        QFETCH(QString, expectedError);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".src.wav"));
        const QString source = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".out.wav"));
        QVERIFY(WriteChannelTonesWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 5 * 44100));
        if (damage == QStringLiteral("cut-audio"))
            ffmpegFile(wav, source,
                       {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"),
                        QStringLiteral("+faststart")});
        else
            convert(wav, source, AacSettings());
        // The task is made while the file is whole, as the list read it before it was damaged.
        const CConversionTask task = MakeTask(source, output, WavSettings());
        QFile file(source);
        const qint64 size = file.size();
        if (damage == QStringLiteral("wav")) {
            QVERIFY(file.remove());
            QVERIFY(QFile::copy(wav, source));
        } else if (damage == QStringLiteral("empty")) {
            QVERIFY(file.resize(0));
        } else {
            QVERIFY(file.resize(size * 6 / 10));
        }

        const TaskResult result = RunTask(task, WavSettings());
        const QStringList errors = result.observer->errors();
        QCOMPARE(errors.size(), qsizetype(1));
        // The code of a read error depends on where the cut falls: inside a packet or before one.
        if (expectedError.endsWith(u' '))
            QVERIFY2(errors.front().startsWith(expectedError), qPrintable(errors.front()));
        else
            QCOMPARE(errors.front(), expectedError);
        QVERIFY(!result.running);
        QCOMPARE(result.result, 0);
        if (damage != QStringLiteral("cut-audio")) {
            // Nothing was decoded, so the output the WAV encoder had begun holds no audio (a failed task
            // keeps what its encoder wrote, whatever the source).
            WavContent out;
            QVERIFY(!ReadWav(output, out) || out.samples.empty());
        }
    }

    // A layout the encoders cannot take stops the task before any output exists.
    void encoderFailuresStopAndWriteNothing_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("AAC") << int(AudioFormat::Aac) << QStringLiteral("Invalid AAC format.");
        QTest::newRow("ALAC") << int(AudioFormat::Alac) << QStringLiteral("Invalid ALAC format.");
    }
    void encoderFailuresStopAndWriteNothing() {
        QFETCH(int, format);
        QFETCH(QString, expectedError);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        const OutputSettings settings = FormatSettings(format);
        CConversionTask task = MakeTask(source, output, settings);
        task.outputChannels = 9;
        const TaskResult result = RunTask(task, settings);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{expectedError});
        QVERIFY(!QFileInfo::exists(output));
    }

    void writeFailureIsReported_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("AAC") << int(AudioFormat::Aac);
        QTest::newRow("ALAC") << int(AudioFormat::Alac);
    }
    void writeFailureIsReported() {
        QFETCH(int, format);
        const QString source = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString output = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        QVERIFY(WriteChannelTonesWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 10));
        const OutputSettings settings =
            format == AudioFormat::Aac ? AacSettings(320) : FormatSettings(format);
        const TaskResult result =
            RunTaskWithFileSizeLimit(MakeTask(source, output, settings), settings, 100000);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors().join(u'|'), QStringLiteral("Output file write error"));
        QVERIFY(QFileInfo(output).size() <= 100000);
    }
};

QTEST_GUILESS_MAIN(TestM4aCodec)
#include "tst_m4a_codec.moc"
