// M4A files read: ffmpeg's own convert to WAV and MP3, the properties reader, the MP4 tags read back
// with TagLib, and damaged sources.
#include "tests/engine/m4a_codec_fixture.h"

#include <QTest>

using namespace m4atest;

class TestM4aReading : public M4aCodecFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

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
};

QTEST_GUILESS_MAIN(TestM4aReading)
#include "tst_m4a_reading.moc"
