// The media information reader's stream cells on real files: rate, channels, bitrate, sample depth,
// MP3 length, M4A of either codec, and the duration text.
#include "tests/filelist/media_info_fixture.h"

#include <QTest>

using namespace mediainfotest;

class TestMediaInfoProperties : public MediaInfoFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    void properties_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<FileMaker>("make");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("bitrate");     // a pattern when it starts with "^"
        QTest::addColumn<qint64>("totalSamples"); // -1: the format's own rounding, not checked

        const auto wav = [](int rate, int channels, int format, int64_t frames) {
            return FileMaker([=](const QString& path) {
                return WriteToneWav(path, rate, channels, SF_FORMAT_WAV | format, frames);
            });
        };
        const auto copy = [](const QString& base) {
            return FileMaker([base](const QString& path) { return QFile::copy(base, path); });
        };
        QTest::newRow("WAV 44.1 kHz 16-bit stereo")
            << QStringLiteral(".wav") << wav(44100, 2, SF_FORMAT_PCM_16, 88200) << QStringLiteral("00:00:02")
            << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)") << QStringLiteral("1445 kbps")
            << qint64(176400);
        QTest::newRow("WAV of 0.6 s") << QStringLiteral(".wav") << wav(8000, 1, SF_FORMAT_PCM_16, 4800)
                                      << QString() << QStringLiteral("8000 Hz") << QStringLiteral("1 (Mono)")
                                      << QStringLiteral("131 kbps") << qint64(4800);
        // 8-bit mono at 8000 Hz keeps an hour's file near 30 MB; 64 kbit/s x 1.024 = 65.536 rounds up.
        QTest::newRow("WAV of 3725.9 s")
            << QStringLiteral(".wav") << wav(8000, 1, SF_FORMAT_PCM_U8, 29807200)
            << QStringLiteral("01:02:05") << QStringLiteral("8000 Hz") << QStringLiteral("1 (Mono)")
            << QStringLiteral("66 kbps") << qint64(29807200);
        QTest::newRow("WAV of six channels")
            << QStringLiteral(".wav") << wav(8000, 6, SF_FORMAT_PCM_16, 8000) << QStringLiteral("00:00:01")
            << QStringLiteral("8000 Hz") << QStringLiteral("6") << QStringLiteral("786 kbps")
            << qint64(48000);
        // The header promises 2 s; the data holds 1 s. The length is what is there.
        // The header promises 2 s; the data holds 1 s. The length is what is there; TagLib refuses the
        // data chunk and tells no bit rate.
        QTest::newRow("WAV cut short") << QStringLiteral(".wav") << FileMaker([](const QString& path) {
            return WriteToneWav(path, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 88200) &&
                   QFile::resize(path, 44 + 176400);
        }) << QStringLiteral("00:00:01")
                                       << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)")
                                       << QString() << qint64(88200);
        // Long enough that lame's own Info frame does not lift the average that TagLib computes.
        QTest::newRow("MP3 128 kbit/s") << QStringLiteral(".mp3") << FileMaker([](const QString& path) {
            const QString source = path + QStringLiteral(".wav");
            return WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441000) &&
                   Encode("lame", {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                   QStringLiteral("--cbr"), source, path});
        }) << QStringLiteral("00:00:10") << QStringLiteral("44100 Hz")
                                        << QStringLiteral("2 (Stereo)") << QStringLiteral("128 kbps")
                                        << qint64(882000);
        // Vorbis is variable: whatever TagLib measures, as a whole number.
        QTest::newRow("Ogg Vorbis") << QStringLiteral(".ogg") << copy(m_ogg) << QStringLiteral("00:00:01")
                                    << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)")
                                    << QStringLiteral("^[1-9][0-9]* kbps$") << qint64(88200);
        // The component takes the length from the header, which need not be frame-exact.
        QTest::newRow("WMA") << QStringLiteral(".wma") << copy(m_wma1) << QStringLiteral("00:00:01")
                             << QStringLiteral("44100 Hz") << QStringLiteral("2 (Stereo)")
                             << QStringLiteral("128 kbps") << qint64(-1);
    }

    // The property cells and numbers of readable files of every format.
    void properties() {
        QFETCH(QString, suffix);
        QFETCH(FileMaker, make);
        QFETCH(QString, duration);
        QFETCH(QString, frequency);
        QFETCH(QString, channel);
        QFETCH(QString, bitrate);
        QFETCH(qint64, totalSamples);
        const QString path = RowPath(m_dir.path(), suffix);
        QVERIFY(make(path));

        const RecordingRow row = read(path);
        QCOMPARE(row.messages, QStringList());
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.cells[ColumnType], QString()); // the file-system cells are not the reader's
        QCOMPARE(row.cells[ColumnDuration], duration);
        QCOMPARE(row.cells[ColumnFrequency], frequency);
        QCOMPARE(row.cells[ColumnChannel], channel);
        if (bitrate.startsWith(u'^'))
            QVERIFY2(QRegularExpression(bitrate).match(row.cells[ColumnBitrate]).hasMatch(),
                     qPrintable(row.cells[ColumnBitrate]));
        else
            QCOMPARE(row.cells[ColumnBitrate], bitrate);
        QCOMPARE(FrequencyText(row.entry.sampleRate), frequency);
        QCOMPARE(ChannelText(row.entry.channels), channel);
        if (totalSamples >= 0)
            QCOMPARE(row.entry.totalSamples, totalSamples);
        QCOMPARE(DurationText(row.entry.duration), duration);
        QVERIFY(row.entry.duration > 0);
    }

    // What a lossless output must keep: the depth of a WAV's samples, and none for a lossy stream.
    void sampleDepth_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("wavFormat"); // 0: an MP3
        QTest::addColumn<uint>("bits");
        QTest::addColumn<bool>("floating");
        QTest::newRow("8-bit") << QStringLiteral(".wav") << int(SF_FORMAT_PCM_U8) << 8u << false;
        QTest::newRow("16-bit") << QStringLiteral(".wav") << int(SF_FORMAT_PCM_16) << 16u << false;
        QTest::newRow("24-bit") << QStringLiteral(".wav") << int(SF_FORMAT_PCM_24) << 24u << false;
        QTest::newRow("32-bit float") << QStringLiteral(".wav") << int(SF_FORMAT_FLOAT) << 32u << true;
        QTest::newRow("u-law") << QStringLiteral(".wav") << int(SF_FORMAT_ULAW) << 16u << false;
        QTest::newRow("MP3") << QStringLiteral(".mp3") << 0 << 0u << false;
    }

    void sampleDepth() {
        QFETCH(QString, suffix);
        QFETCH(int, wavFormat);
        QFETCH(uint, bits);
        QFETCH(bool, floating);
        const QString path = RowPath(m_dir.path(), suffix);
        if (wavFormat != 0) {
            QVERIFY(WriteToneWav(path, 8000, 1, SF_FORMAT_WAV | wavFormat, 800));
        } else {
            const QString source = path + QStringLiteral(".wav");
            QVERIFY(WriteToneWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100));
            QVERIFY(Encode("lame", {QStringLiteral("--quiet"), source, path}));
        }
        const RecordingRow row = read(path);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.entry.bitsPerSample, bits);
        QCOMPARE(row.entry.floatingPoint, floating);
    }

    void mp3Length_data() {
        QTest::addColumn<QStringList>("lameOptions");
        QTest::addColumn<FileMaker>("addTags");
        const FileMaker none = [](const QString&) { return true; };
        QTest::newRow("VBR without a Xing header")
            << QStringList{QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-t")} << none;
        // Tags make up most of this file: an estimate from its size would run for many seconds.
        QTest::newRow("CBR without an Info header, large tags at both ends")
            << QStringList{QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-t")}
            << FileMaker([](const QString& path) {
                   const TagLib::String padding(std::string(60000, 'x'));
                   return SaveMpegTags(path, 3,
                                       [&](TagLib::ID3v2::Tag* v2, TagLib::APE::Tag* ape) {
                                           v2->setComment(padding);
                                           ape->addValue("NOTE", padding);
                                       }) &&
                          Append(path, Id3v1("", "One", "", "", "", 0, 255));
               });
        QTest::newRow("VBR with a Xing header")
            << QStringList{QStringLiteral("-V"), QStringLiteral("2")} << none;
    }

    // The listed length is what the converter will decode: a header's length where the stream has one,
    // otherwise the frames counted, never an estimate from the first frame or the file's size.
    void mp3Length() {
        QFETCH(QStringList, lameOptions);
        QFETCH(FileMaker, addTags);
        const int64_t sourceFrames = 133623; // 3.03 s at 44100 Hz
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString mp3 = RowPath(m_dir.path(), QStringLiteral(".mp3"));
        const QString decoded = RowPath(m_dir.path(), QStringLiteral(".decoded.wav"));
        QVERIFY(WriteToneWav(wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, sourceFrames));
        QVERIFY(Encode("lame", QStringList{QStringLiteral("--quiet")} + lameOptions + QStringList{wav, mp3}));
        QVERIFY(addTags(mp3));
        QVERIFY(Encode("mpg123", {QStringLiteral("-q"), QStringLiteral("-w"), decoded, mp3}));
        SF_INFO info{};
        SNDFILE* sound = sf_open(QFile::encodeName(decoded).constData(), SFM_READ, &info);
        QVERIFY(sound);
        sf_close(sound);
        // Without a header the decoder also gives the encoder's delay and padding.
        QVERIFY2(info.frames >= sourceFrames && info.frames <= sourceFrames + 2 * 1152,
                 qPrintable(QString::number(info.frames)));

        const RecordingRow row = read(mp3);
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.entry.totalSamples, qint64(info.frames) * 2);
        QCOMPARE(row.cells[ColumnDuration], QStringLiteral("00:00:03"));
    }

    // ".m4a" files of ffmpeg's, AAC or Apple Lossless, are listed as AAC's with their own stream
    // numbers, the ALAC file's depth, and their MP4 items named "MP4" in the Tag column.
    void m4aOfEitherCodec_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bits");
        QTest::newRow("AAC") << QStringLiteral("aac") << 0;
        QTest::newRow("ALAC 24-bit") << QStringLiteral("alac") << 24;
    }

    void m4aOfEitherCodec() {
        QFETCH(QString, codec);
        QFETCH(int, bits);
        const QString wav = RowPath(m_dir.path(), QStringLiteral(".wav"));
        const QString path = RowPath(m_dir.path(), QStringLiteral(".m4a"));
        QVERIFY(WriteToneWav(wav, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000 * 2));
        QVERIFY(Encode("ffmpeg", {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                  QStringLiteral("-i"), wav, QStringLiteral("-c:a"), codec,
                                  QStringLiteral("-metadata"), QStringLiteral("artist=Ärtist"),
                                  QStringLiteral("-metadata"), QStringLiteral("album_artist=Band"),
                                  QStringLiteral("-metadata"), QStringLiteral("track=3/12"),
                                  QStringLiteral("-metadata"), QStringLiteral("title=Song"), path}));

        const RecordingRow row = read(path);
        QCOMPARE(int(row.entry.format), int(AudioFormat::Aac));
        QCOMPARE(row.entry.unreadable, false);
        QCOMPARE(row.messages, QStringList());
        QCOMPARE(row.cells[ColumnTag], QStringLiteral("MP4"));
        QCOMPARE(int(row.entry.tagTypes), 0x20);
        QCOMPARE(CellTexts(row), Texts({{"artist", QStringLiteral("Ärtist")},
                                        {"albumArtist", QStringLiteral("Band")},
                                        {"track", QStringLiteral("3/12")},
                                        {"title", QStringLiteral("Song")}}));
        QCOMPARE(int(row.entry.trackNumber), 3);
        QCOMPARE(int(row.entry.trackTotal), 12);
        QCOMPARE(row.entry.sampleRate, 48000u);
        QCOMPARE(row.entry.channels, 2u);
        QCOMPARE(int(row.entry.bitsPerSample), bits);
        // AAC's presented length is ffmpeg's edit list, which counts in milliseconds.
        QVERIFY2(std::abs(row.entry.totalSamples - 2 * 48000 * 2) <= 2 * 48,
                 qPrintable(QString::number(row.entry.totalSamples)));
        QVERIFY(row.entry.bitrate > 0);
    }

    void durationText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.6 s") << 0.6 << QString();
        QTest::newRow("1 s") << 1.0 << QStringLiteral("00:00:01");
        QTest::newRow("3725.9 s") << 3725.9 << QStringLiteral("01:02:05");
        QTest::newRow("100 hours") << 360000.0 << QStringLiteral("100:00:00");
        QTest::newRow("negative") << -5.0 << QString();
    }

    void durationText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(DurationText(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestMediaInfoProperties)
#include "tst_media_info_properties.moc"
