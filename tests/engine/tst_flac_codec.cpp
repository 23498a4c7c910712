// FLAC through the threaded pipeline: lossless copies of 8- to 32-bit sources checked with libsndfile and
// the reference `flac` tool (MD5 included), FLAC as a source, damaged sources, write failures, and the
// Vorbis comment read back with TagLib.
#include "engine/formats/flac/flac_codec.h"
#include "engine/formats/flac/flac_format.h"
#include "engine/tags/tag_text.h"
#include "tests/support/decoder_run.h"
#include "tests/support/headless_observer.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <sndfile.h>
#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

using namespace fixture;

namespace {

OutputSettings FlacSettings(int compression = 5) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Flac;
    settings.flacCompression = compression;
    return settings;
}

// Noise-like content that uses every bit of the depth, so a dropped or shifted bit shows.
double Busy(int64_t frame, int channel) {
    const uint64_t x = uint64_t(frame) * 2654435761u + uint64_t(channel) * 40503u;
    const double noise = double((x ^ (x >> 13)) % 65536) / 65536.0 - 0.5;
    return 0.6 * std::sin(double(frame) * 0.031 * (channel + 1)) + 0.3 * noise;
}

// The reference tool's test of every frame's CRC and of the stream's MD5, any warning (an MD5 left
// unset) counting as a failure.
bool FlacToolAccepts(const QString& path) {
    return RunTool(QStringLiteral("flac"),
                   {QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("-s"), path});
}

// The file has a seek table whose points the encoder filled in: each one that is not a placeholder
// names a frame (a template point left unfilled has no samples).
bool SeekTableFilled(const QString& path) {
    FLAC__Metadata_SimpleIterator* iterator = FLAC__metadata_simple_iterator_new();
    bool filled = false;
    if (FLAC__metadata_simple_iterator_init(iterator, QFile::encodeName(path).constData(), true, false)) {
        do {
            if (FLAC__metadata_simple_iterator_get_block_type(iterator) != FLAC__METADATA_TYPE_SEEKTABLE)
                continue;
            FLAC__StreamMetadata* block = FLAC__metadata_simple_iterator_get_block(iterator);
            const FLAC__StreamMetadata_SeekTable& table = block->data.seek_table;
            filled = table.num_points > 0;
            for (uint32_t i = 0; i < table.num_points; ++i) {
                const FLAC__StreamMetadata_SeekPoint& point = table.points[i];
                if (point.sample_number != FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER &&
                    point.frame_samples == 0)
                    filled = false;
            }
            FLAC__metadata_object_delete(block);
        } while (FLAC__metadata_simple_iterator_next(iterator));
    }
    FLAC__metadata_simple_iterator_delete(iterator);
    return filled;
}

QString Tag(const TagLib::Ogg::XiphComment& comment, const char* name) {
    const auto found = comment.fieldListMap().find(name);
    return found == comment.fieldListMap().end() ? QString() : TagTextToWide(found->second.toString(" "));
}

} // namespace

class TestFlacCodec : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void encode(const QString& source, const QString& flac, const OutputSettings& settings = FlacSettings()) {
        const TaskResult result = RunTask(MakeTask(source, flac, settings), settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
    }

private slots:
    // Every lossless depth to FLAC and back out. A FLAC that carries the source's depth decodes
    // (libsndfile and our decoder alike) to exactly the source's samples, and the reference tool checks
    // its MD5; deeper sources come out as 24 bits within the dither.
    void losslessCopies_data() {
        QTest::addColumn<int>("sfFormat");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("expectedBits");
        QTest::addColumn<bool>("exact");
        QTest::newRow("16-bit stereo 44100") << int(SF_FORMAT_PCM_16) << 44100 << 2 << 16 << true;
        QTest::newRow("16-bit mono 22050") << int(SF_FORMAT_PCM_16) << 22050 << 1 << 16 << true;
        // A rate that FLAC's streamable subset cannot name in a frame header.
        QTest::newRow("16-bit stereo 88201") << int(SF_FORMAT_PCM_16) << 88201 << 2 << 16 << true;
        QTest::newRow("24-bit stereo 96000") << int(SF_FORMAT_PCM_24) << 96000 << 2 << 24 << true;
        QTest::newRow("24-bit 5.1 48000") << int(SF_FORMAT_PCM_24) << 48000 << 6 << 24 << true;
        QTest::newRow("8-bit as 16") << int(SF_FORMAT_PCM_U8) << 11025 << 1 << 16 << true;
        QTest::newRow("32-bit integer as 24") << int(SF_FORMAT_PCM_32) << 44100 << 2 << 24 << false;
        QTest::newRow("32-bit float as 24") << int(SF_FORMAT_FLOAT) << 44100 << 2 << 24 << false;
    }
    void losslessCopies() {
        QFETCH(int, sfFormat);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, expectedBits);
        QFETCH(bool, exact);
        const int64_t frames = int64_t(rate) * 3 + 123; // not a whole number of FLAC blocks
        const QString source = RowPath(m_dir.path(), QStringLiteral(".src.wav"));
        const QString flac = RowPath(m_dir.path(), QStringLiteral(".flac"));
        QVERIFY(WriteWav(source, rate, channels, SF_FORMAT_WAV | sfFormat, frames, Busy));
        encode(source, flac);

        // The reference decoder checks every frame's CRC and the stream's MD5 against STREAMINFO.
        QVERIFY(FlacToolAccepts(flac));
        QVERIFY(SeekTableFilled(flac));

        MediaProperties read;
        ReadFlacProperties(read, flac, {});
        QVERIFY(!read.unreadable);
        QCOMPARE(read.channels, uint32_t(channels));
        QCOMPARE(read.sampleRate, uint32_t(rate));
        QCOMPARE(read.totalSamples, frames * channels);
        QCOMPARE(read.bitsPerSample, uint32_t(expectedBits));
        QCOMPARE(read.duration, double(frames) / rate);
        const double kbits = double(QFileInfo(flac).size()) * 8.0 / read.duration / 1000.0;
        QVERIFY(read.bitrate && std::abs(*read.bitrate - kbits) <= 1.0);

        WavContent original;
        WavContent decoded;
        QVERIFY(ReadWav(source, original));
        QVERIFY(ReadWav(flac, decoded)); // libsndfile's own FLAC decoder
        QCOMPARE(decoded.channels, channels);
        QCOMPARE(decoded.sampleRate, rate);
        QCOMPARE(decoded.samples.size(), original.samples.size());
        if (exact) {
            QVERIFY(decoded.samples == original.samples);
        } else {
            // 24 bits kept: within the rounding and the triangular dither of two steps of 24 bits.
            const double step = 256.0;
            double worst = 0;
            for (size_t i = 0; i < original.samples.size(); ++i)
                worst = std::max(worst, std::abs(double(decoded.samples[i]) - double(original.samples[i])));
            QVERIFY2(worst <= 2 * step, qPrintable(QString::number(worst)));
        }

        // Our decoder as the source of another FLAC: the same depth, the same samples.
        const QString copy = RowPath(m_dir.path(), QStringLiteral(".copy.flac"));
        CConversionTask task = MakeTask(flac, copy, FlacSettings());
        QCOMPARE(task.sourceFormat, int32_t(AudioFormat::Flac));
        QCOMPARE(task.sourceBitsPerSample, uint32_t(expectedBits));
        const TaskResult result = RunTask(task, FlacSettings());
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent copied;
        QVERIFY(ReadWav(copy, copied));
        QVERIFY(copied.samples == decoded.samples);
    }

    // FLAC as a source for the other encoders: a 16-bit FLAC becomes the very same WAV, and an MP3 of
    // the right shape and length.
    void flacToWavIsExact() {
        const QString source = path(QStringLiteral("towav.src.wav"));
        const QString flac = path(QStringLiteral("towav.flac"));
        const QString back = path(QStringLiteral("towav.back.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 2 + 7, Busy));
        encode(source, flac);
        const TaskResult result = RunTask(MakeTask(flac, back, WavSettings()), WavSettings());
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        WavContent original;
        WavContent out;
        QVERIFY(ReadWav(source, original));
        QVERIFY(ReadWav(back, out));
        QCOMPARE(out.channels, 2);
        QCOMPARE(out.sampleRate, 44100);
        QVERIFY(out.samples == original.samples);
    }

    // A damaged source ends the task with the read error; nothing after the damage is made up.
    void damagedSources_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("not FLAC") << QStringLiteral("wav") << QStringLiteral("Invalid Format!");
        // The last frame breaks off: libFLAC loses its sync at the end of the file.
        QTest::newRow("cut inside the audio")
            << QStringLiteral("cut") << QStringLiteral("The file is cut off or damaged after 00:00:02.");
        // The overwritten bytes read as a frame header that no decoder can parse.
        QTest::newRow("garbage inside the audio")
            << QStringLiteral("garbage") << QStringLiteral("The file is cut off or damaged after 00:00:01.");
    }
    void damagedSources() {
        QFETCH(QString, damage);
        QFETCH(QString, expectedError);
        const QString wav = path(damage + QStringLiteral(".damaged.wav"));
        const QString source = path(damage + QStringLiteral(".damaged.flac"));
        const QString output = path(damage + QStringLiteral(".damaged.out.wav"));
        QVERIFY(WriteWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 4, Busy));
        encode(wav, source);
        QFile file(source);
        const qint64 size = file.size();
        if (damage == QStringLiteral("wav")) {
            QVERIFY(file.remove());
            QVERIFY(QFile::copy(wav, source));
        } else if (damage == QStringLiteral("cut")) {
            QVERIFY(file.resize(size * 6 / 10));
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(size / 2));
            file.write(QByteArray(3000, '\x55'));
            file.close();
        }

        if (damage == QStringLiteral("wav")) {
            MediaProperties read;
            ReadFlacProperties(read, source, {});
            QVERIFY(read.unreadable);
            QCOMPARE(read.messages.size(), size_t(1));
        }

        const TaskResult result = RunTask(MakeTask(source, output, WavSettings()), WavSettings());
        QCOMPARE(result.observer->errors(), QStringList{expectedError});
        QCOMPARE(result.result, 0);
        QVERIFY(!result.running);

        // The decoder alone (the whole file fits its ring): what came before the damage was passed on,
        // exactly, and nothing after it.
        const DecoderOnly alone = DecodeAlone(MakeTask(source, output, WavSettings()), DecodeFlac);
        QCOMPARE(alone.result, 0);
        QCOMPARE(alone.observer->errors(), QStringList{expectedError});
        const std::vector<int32_t> decoded = DrainDecoded(*alone.run);
        WavContent original;
        QVERIFY(ReadWav(wav, original));
        QVERIFY(decoded.size() < original.samples.size());
        if (damage != QStringLiteral("wav"))
            QVERIFY(decoded.size() > size_t(44100 * 2));
        QVERIFY(std::equal(decoded.begin(), decoded.end(), original.samples.begin()));
    }

    // The length the task expects is an estimate (a header that overstates it, a decode that stops
    // early): seek points past the real end become placeholders, and STREAMINFO tells the real length.
    void lengthEstimatesDoNotLeaveBrokenSeekPoints() {
        const QString source = path(QStringLiteral("estimate.wav"));
        const QString flac = path(QStringLiteral("estimate.flac"));
        const int64_t frames = 44100 * 3;
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, Busy));
        CConversionTask task = MakeTask(source, flac, FlacSettings());
        task.totalOutputSamples *= 12; // points every ten seconds up to 36 s
        const TaskResult result = RunTask(task, FlacSettings());
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(FlacToolAccepts(flac));
        QVERIFY(SeekTableFilled(flac));
        MediaProperties read;
        ReadFlacProperties(read, flac, {});
        QCOMPARE(read.totalSamples, frames * 2);
    }

    // A full disk is reported once and stops the batch.
    void writeFailureIsReported() {
        const QString source = path(QStringLiteral("big.wav"));
        const QString output = path(QStringLiteral("big.flac"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 10, Busy));
        const OutputSettings settings = FlacSettings();
        const TaskResult result =
            RunTaskWithFileSizeLimit(MakeTask(source, output, settings), settings, 20000);
        QVERIFY(!result.running);
        QCOMPARE(result.observer->errors(), QStringList{QStringLiteral("Output file write error")});
        QVERIFY(QFileInfo(output).size() <= 20000);
    }

    // The eight texts and the encoder text land in the Vorbis comment, TagLib reads them back, and our
    // properties reader finds them.
    void tagsAreWrittenAndReadBack() {
        const QString source = path(QStringLiteral("tags.wav"));
        const QString flac = path(QStringLiteral("tags.flac"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, Busy));
        CConversionTask task = MakeTask(source, flac, FlacSettings());
        const TagTexts texts = {QStringLiteral("Artïst"),  QStringLiteral("Album Artist"),
                                QStringLiteral("Albüm"),   QStringLiteral("3/12"),
                                QStringLiteral("Tïtle ☂"), QStringLiteral("Genre"),
                                QStringLiteral("1999"),    QStringLiteral("A comment")};
        SetTaskTexts(task, texts);
        const TaskResult result = RunTask(task, FlacSettings());
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));

        {
            TagLib::FLAC::File file(QFile::encodeName(flac).constData(), false);
            QVERIFY(file.isValid() && file.hasXiphComment());
            const TagLib::Ogg::XiphComment& comment = *file.xiphComment();
            QCOMPARE(Tag(comment, "ARTIST"), texts[TagArtist]);
            // The names players and taggers read: ALBUMARTIST, and the track's number and total apart.
            QCOMPARE(Tag(comment, "ALBUMARTIST"), texts[TagAlbumArtist]);
            QCOMPARE(Tag(comment, "ALBUM ARTIST"), QString());
            QCOMPARE(Tag(comment, "ALBUM"), texts[TagAlbum]);
            QCOMPARE(Tag(comment, "TRACKNUMBER"), QStringLiteral("3"));
            QCOMPARE(Tag(comment, "TRACKTOTAL"), QStringLiteral("12"));
            QCOMPARE(Tag(comment, "TITLE"), texts[TagTitle]);
            QCOMPARE(Tag(comment, "GENRE"), texts[TagGenre]);
            QCOMPARE(Tag(comment, "DATE"), texts[TagDate]);
            QCOMPARE(Tag(comment, "COMMENT"), texts[TagComment]);
            QCOMPARE(Tag(comment, "ENCODED BY"), EncoderText());
        }
        // The tags did not disturb the audio.
        QVERIFY(FlacToolAccepts(flac));

        MediaProperties read;
        ReadFlacProperties(read, flac, {});
        QVERIFY(read.tagTypes & TagKind::VorbisComment);
        // The list joins the number and its total again.
        QVERIFY(read.tags == texts);
    }
};

QTEST_GUILESS_MAIN(TestFlacCodec)
#include "tst_flac_codec.moc"
