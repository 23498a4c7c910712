// Albums as one image and a cue sheet, converted: the tracks cut exactly (joined, they give the
// image's samples back) by every decoder, with the pregap, the sheet's tags and the image's cover.
#include "tests/batch/cue_tracks_fixture.h"

#include <QTest>

using namespace cuetest;

class TestCueTracks : public CueTracksFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // Converting each track and joining the outputs gives the image's samples: no gap, no overlap.
    void tracksJoinIntoTheImage_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("outputFormat");
        QTest::newRow("WAV image to WAV") << QStringLiteral("wav") << int(AudioFormat::Wav);
        QTest::newRow("WAV image to FLAC") << QStringLiteral("wav") << int(AudioFormat::Flac);
        QTest::newRow("FLAC image to WAV") << QStringLiteral("flac") << int(AudioFormat::Wav);
        QTest::newRow("FLAC image to FLAC") << QStringLiteral("flac") << int(AudioFormat::Flac);
    }

    void tracksJoinIntoTheImage() {
        QFETCH(QString, extension);
        QFETCH(int, outputFormat);
        const QString folder = albumFolder(extension, extension);
        QVERIFY(!folder.isEmpty());
        std::vector<MediaRow> rows = load(folder);
        rows.resize(kTracks);
        OutputSettings output = WavSettings();
        output.outputFormat = outputFormat;
        const QString out = path(QStringLiteral("out-%1-%2").arg(extension).arg(outputFormat));
        const QStringList outputs = convert(rows, output, out);
        QCOMPARE(outputs.size(), kTracks);
        QCOMPARE(QFileInfo(outputs[2]).fileName(),
                 QStringLiteral("03 - Ωμέγα _ Ψ.") + AudioFormat::OutputExtension(outputFormat));

        WavContent image;
        QVERIFY(ReadWav(folder + QStringLiteral("/album.") + extension, image));
        QCOMPARE(image.samples.size(), size_t(kTracks * kTrackFrames * 2));
        for (int track = 0; track < kTracks; ++track) {
            WavContent content;
            QVERIFY(ReadWav(outputs[track], content));
            QCOMPARE(content.samples.size(), size_t(kTrackFrames * 2));
        }
        QVERIFY(JoinedSamples(outputs) == image.samples);
    }

    // The first track of a file keeps the pregap before its INDEX 01: there is no track before it in
    // that file to take it, so the tracks still join into the files whole. Track 1 has audio before its
    // INDEX 01, and track 2's file starts with its gap.
    void aFilesFirstTrackKeepsItsPregap() {
        const QString folder = path(QStringLiteral("file per track"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList files{folder + QStringLiteral("/one.wav"), folder + QStringLiteral("/two.wav")};
        for (const QString& file : files)
            QVERIFY(WriteToneWav(file, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate));
        // The gaps are 10 and 30 cue frames, 5880 and 17640 samples of each channel. Tracks that
        // began at their INDEX 01 would be 38220 and 26460 long instead of 44100.
        QVERIFY(WriteFile(folder + QStringLiteral("/album.cue"),
                          "FILE \"one.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                          "    INDEX 00 00:00:00\n    INDEX 01 00:00:10\n"
                          "FILE \"two.wav\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n"
                          "    INDEX 00 00:00:00\n    INDEX 01 00:00:30\n"));
        const std::vector<MediaRow> rows = load(folder);
        // Two rows and not four: each file named by a FILE line is replaced by its track.
        QCOMPARE(int(rows.size()), 2);
        for (const MediaRow& row : rows)
            QCOMPARE(row.entry.totalSamples, int64_t(kRate) * 2);
        const QStringList outputs = convert(rows, WavSettings(), path(QStringLiteral("file per track out")));
        QCOMPARE(outputs.size(), 2);
        // Both sides are joined in track order, so this also shows that no output took its audio
        // from the other file.
        QVERIFY(JoinedSamples(outputs) == JoinedSamples(files));
    }

    // The outputs' tags come from the sheet, and from the image where the sheet has none; the image's
    // cover goes with every track.
    void tracksCarryTheSheetsTags() {
        const QString folder = albumFolder(QStringLiteral("flac"), QStringLiteral("flac"));
        QVERIFY(!folder.isEmpty());
        std::vector<MediaRow> rows = load(folder);
        rows.resize(kTracks);
        OutputSettings output = WavSettings();
        output.outputFormat = AudioFormat::Flac;
        const QStringList outputs = convert(rows, output, path(QStringLiteral("tagged")));
        QCOMPARE(outputs.size(), kTracks);
        const QStringList titles{QStringLiteral("Тишина"), QStringLiteral("静かな夜"),
                                 QStringLiteral("Ωμέγα / Ψ"), QStringLiteral("Café")};
        for (int track = 0; track < kTracks; ++track) {
            TagLib::FLAC::File file(QFile::encodeName(outputs[track]).constData());
            QVERIFY(file.isValid() && file.xiphComment());
            const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
            const auto field = [&](const char* name) {
                return fields.contains(name) ? QString::fromStdString(fields[name].toString(";").to8Bit(true))
                                             : QString();
            };
            QCOMPARE(field("TITLE"), titles[track]);
            QCOMPARE(field("ARTIST"), track == 0 ? QStringLiteral("Солист") : QStringLiteral("Ансамбль"));
            QCOMPARE(field("ALBUMARTIST"), QStringLiteral("Ансамбль"));
            QCOMPARE(field("ALBUM"), QStringLiteral("Альбом 夜"));
            QCOMPARE(field("TRACKNUMBER"), QString::number(track + 1));
            QCOMPARE(field("TRACKTOTAL"), QStringLiteral("4"));
            QCOMPARE(field("DISCNUMBER"), QStringLiteral("1"));
            QCOMPARE(field("DISCTOTAL"), QStringLiteral("2"));
            QCOMPARE(field("DATE"), QStringLiteral("2024"));
            QCOMPARE(field("GENRE"), QStringLiteral("Ambient"));
            QCOMPARE(field("COMMENT"), QStringLiteral("from the image"));
            // The sheet's SONGWRITER of track 3 stands for the image's composer.
            QCOMPARE(field("COMPOSER"),
                     track == 2 ? QStringLiteral("Сочинитель") : QStringLiteral("Композитор"));
            QCOMPARE(file.pictureList().size(), 1u);
        }
    }

    // An image without tags of its own (a WAV file) still gives every output format the sheet's tags.
    void untaggedImageGivesEveryFormatTheSheetsTags_data() {
        QTest::addColumn<int>("outputFormat");
        for (const int format : {AudioFormat::Mp3, AudioFormat::Ogg, AudioFormat::Flac, AudioFormat::Opus,
                                 AudioFormat::Aac, AudioFormat::Alac})
            QTest::newRow(AudioFormat::OutputExtension(format).toLatin1().constData()) << format;
    }

    void untaggedImageGivesEveryFormatTheSheetsTags() {
        QFETCH(int, outputFormat);
        const QString folder = albumFolder(QStringLiteral("wav"), QStringLiteral("wav"));
        QVERIFY(!folder.isEmpty());
        std::vector<MediaRow> rows = load(folder);
        rows.resize(kTracks);
        QCOMPARE(rows[1].entry.tagTypes, uint8_t(0));
        OutputSettings output;
        output.outputFormat = outputFormat;
        const QStringList outputs =
            convert(rows, output, path(QStringLiteral("untagged image to %1").arg(outputFormat)));
        QCOMPARE(outputs.size(), kTracks);
        TagLib::FileRef file(QFile::encodeName(outputs[1]).constData(), false);
        QVERIFY(!file.isNull() && file.tag());
        const auto text = [](const TagLib::String& value) {
            return QString::fromStdString(value.to8Bit(true));
        };
        QCOMPARE(text(file.tag()->title()), QStringLiteral("静かな夜"));
        QCOMPARE(text(file.tag()->artist()), QStringLiteral("Ансамбль"));
        QCOMPARE(text(file.tag()->album()), QStringLiteral("Альбом 夜"));
        QCOMPARE(text(file.tag()->genre()), QStringLiteral("Ambient"));
        QCOMPARE(file.tag()->track(), 2u);
        QCOMPARE(file.tag()->year(), 2024u);
        if (outputFormat == AudioFormat::Mp3) {
            // Both ID3 kinds, as for a source whose tags MP3 has no kind of its own for.
            TagLib::MPEG::File mpeg(QFile::encodeName(outputs[1]).constData(), false);
            QVERIFY(mpeg.hasID3v1Tag() && mpeg.hasID3v2Tag());
        }
    }

    // Every decoder gives a track exactly: one that cannot seek drops what comes before the range.
    // Joined, the tracks of a lossy image decode to what the whole image decodes to.
    void everyDecoderCutsExactly_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("tool");
        QTest::newRow("Ogg Vorbis") << QStringLiteral("ogg") << QStringLiteral("sox");
        QTest::newRow("MP3") << QStringLiteral("mp3") << QStringLiteral("lame");
        QTest::newRow("Opus") << QStringLiteral("opus") << QStringLiteral("opusenc");
        QTest::newRow("AAC in M4A") << QStringLiteral("m4a") << QStringLiteral("ffmpeg");
    }

    void everyDecoderCutsExactly() {
        QFETCH(QString, extension);
        QFETCH(QString, tool);
        const QString folder = path(QStringLiteral("lossy-") + extension);
        const QString wavFolder = albumFolder(QStringLiteral("wav"), QStringLiteral("wav"));
        QVERIFY(!wavFolder.isEmpty());
        QVERIFY(QDir().mkpath(folder));
        const QString wav = wavFolder + QStringLiteral("/album.wav");
        const QString image = folder + QStringLiteral("/album.") + extension;
        QStringList arguments;
        if (tool == QLatin1String("sox"))
            arguments = {wav, image};
        else if (tool == QLatin1String("lame"))
            arguments = {QStringLiteral("--quiet"), wav, image};
        else if (tool == QLatin1String("opusenc"))
            arguments = {QStringLiteral("--quiet"), wav, image};
        else
            arguments = {QStringLiteral("-loglevel"),
                         QStringLiteral("error"),
                         QStringLiteral("-i"),
                         wav,
                         QStringLiteral("-c:a"),
                         QStringLiteral("aac"),
                         image};
        QVERIFY(RunTool(tool, arguments));
        // Opus decodes at 48 kHz, where a CD frame is 640 samples: the sheet's times still fall on
        // whole samples.
        QVERIFY(WriteFile(folder + QStringLiteral("/album.cue"),
                          AlbumSheet(QStringLiteral("album.") + extension)));

        std::vector<MediaRow> rows = load(folder);
        QCOMPARE(int(rows.size()), kTracks);
        const OutputSettings output = WavSettings();
        const QStringList outputs = convert(rows, output, folder + QStringLiteral("/tracks"));
        QCOMPARE(outputs.size(), kTracks);

        // The whole image through the same decoder.
        MediaRow whole;
        ReadingContexts contexts;
        ReadFileIntoRow(whole.entry, whole, QFileInfo(image), contexts);
        QVERIFY(!whole.entry.unreadable);
        const QStringList wholeOutput = convert({whole}, output, folder + QStringLiteral("/whole"));
        QCOMPARE(wholeOutput.size(), 1);
        WavContent expected;
        QVERIFY(ReadWav(wholeOutput[0], expected));
        const std::vector<int32_t> joined = JoinedSamples(outputs);
        QCOMPARE(joined.size(), expected.samples.size());
        QVERIFY(joined == expected.samples);
    }
};

QTEST_GUILESS_MAIN(TestCueTracks)
#include "tst_cue_tracks.moc"
