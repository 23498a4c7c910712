// Ogg Opus files read: opusenc's own to WAV and MP3, the properties reader, the tags read back with
// TagLib, and damaged and chained sources.
#include "tests/engine/opus_codec_fixture.h"

#include <QTest>

using namespace opustest;

class TestOpusReading : public OpusCodecFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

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
};

QTEST_GUILESS_MAIN(TestOpusReading)
#include "tst_opus_reading.moc"
