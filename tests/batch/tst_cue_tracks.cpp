// Albums as one image and a cue sheet: a folder load lists the tracks instead of the image, the tracks
// convert exactly (joined, they give the image's samples back), with the sheet's tags and the image's
// cover, and broken sheets list as unreadable without stopping the load.
#include "batch/conversion_request.h"
#include "batch/task_log_lines.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/windows1252.h"
#include "filelist/file_entries.h"
#include "filelist/file_loading.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/xiphcomment.h>

using namespace fixture;

namespace {

// One second of a tone per track, each of its own pitch, so that a boundary in the wrong place shows
// in the samples.
constexpr int kRate = 44100;
constexpr int kTrackFrames = kRate;
constexpr int kTracks = 4;

// Track 2 has a pregap (INDEX 00) in the last quarter second of track 1's tone: it belongs to track 1.
// The titles are in three scripts; track 3 names its songwriter.
QByteArray AlbumSheet(const QString& imageName) {
    return QStringLiteral("REM GENRE \"Ambient\"\r\n"
                          "REM DATE 2024\r\n"
                          "REM DISCNUMBER 1\r\n"
                          "REM TOTALDISCS 2\r\n"
                          "PERFORMER \"Ансамбль\"\r\n"
                          "TITLE \"Альбом 夜\"\r\n"
                          "FILE \"%1\" WAVE\r\n"
                          "  TRACK 01 AUDIO\r\n"
                          "    TITLE \"Тишина\"\r\n"
                          "    PERFORMER \"Солист\"\r\n"
                          "    INDEX 01 00:00:00\r\n"
                          "  TRACK 02 AUDIO\r\n"
                          "    TITLE \"静かな夜\"\r\n"
                          "    INDEX 00 00:00:56\r\n"
                          "    INDEX 01 00:01:00\r\n"
                          "  TRACK 03 AUDIO\r\n"
                          "    TITLE \"Ωμέγα / Ψ\"\r\n"
                          "    SONGWRITER \"Сочинитель\"\r\n"
                          "    INDEX 01 00:02:00\r\n"
                          "  TRACK 04 AUDIO\r\n"
                          "    TITLE \"Café\"\r\n"
                          "    INDEX 01 00:03:00") // no line break at the end, as many sheets
        .arg(imageName)
        .toUtf8();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The smallest PNG: one transparent pixel.
QByteArray TinyPng() {
    return QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
        "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082");
}

std::vector<int32_t> JoinedSamples(const QStringList& paths) {
    std::vector<int32_t> joined;
    for (const QString& path : paths) {
        WavContent content;
        if (!ReadWav(path, content))
            return {};
        joined.insert(joined.end(), content.samples.begin(), content.samples.end());
    }
    return joined;
}

} // namespace

class TestCueTracks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Mpg123Library> m_mpg123;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A folder holding the image (a WAV of four tones, or that WAV made into `extension` by sox, with
    // a comment, a composer and a cover when it is a FLAC), its sheet and a WAV of its own.
    QString albumFolder(const QString& name, const QString& extension) {
        const QString folder = path(name);
        if (QFileInfo::exists(folder))
            return folder;
        if (!QDir().mkpath(folder))
            return {};
        QStringList tones;
        for (int track = 0; track < kTracks; ++track) {
            const QString tone = folder + QStringLiteral("/tone%1.raw.wav").arg(track);
            if (!RunTool(QStringLiteral("sox"),
                         {QStringLiteral("-D"), QStringLiteral("-r"), QString::number(kRate),
                          QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-n"),
                          QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                          QStringLiteral("%1s").arg(kTrackFrames), QStringLiteral("sine"),
                          QString::number(300 + 200 * track), QStringLiteral("gain"), QStringLiteral("-3")}))
                return {};
            tones << tone;
        }
        const QString image = folder + QStringLiteral("/album.") + extension;
        if (!RunTool(QStringLiteral("sox"), QStringList{QStringLiteral("-D")} + tones + QStringList{image}))
            return {};
        for (const QString& tone : tones)
            QFile::remove(tone);
        if (extension == QLatin1String("flac")) {
            const QString cover = folder + QStringLiteral("/cover.png.bin");
            if (!WriteFile(cover, TinyPng()) ||
                !RunTool(QStringLiteral("metaflac"),
                         {QStringLiteral("--remove-tag=COMMENT"),
                          QStringLiteral("--set-tag=COMMENT=from the image"),
                          QStringLiteral("--set-tag=COMPOSER=Композитор"),
                          QStringLiteral("--import-picture-from=3|image/png|||") + cover, image}))
                return {};
            QFile::remove(cover);
        }
        if (!WriteFile(folder + QStringLiteral("/album.cue"),
                       AlbumSheet(QStringLiteral("album.") + extension)) ||
            !WriteToneWav(folder + QStringLiteral("/single.wav"), kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                          4410))
            return {};
        return folder;
    }

    std::vector<MediaRow> load(const QString& folder, int threads = 2) {
        std::vector<MediaRow> rows;
        LoadRequest request;
        request.kind = LoadRequest::Kind::Folder;
        request.paths = {folder};
        request.extensions = FilterExtensions(-1);
        request.threads = threads;
        LoadSink sink;
        sink.progress = [](const QString&) {};
        sink.keepGoing = [] { return true; };
        sink.addRow = [&](MediaRow&& row) { rows.push_back(std::move(row)); };
        ReadingContexts contexts;
        RunLoad(request, contexts, sink);
        return rows;
    }

    // Converts every readable row into `out` with the settings' output; the outputs in row order.
    QStringList convert(const std::vector<MediaRow>& rows, const OutputSettings& output, const QString& out) {
        std::vector<ConversionRow> conversionRows;
        for (const MediaRow& row : rows)
            conversionRows.push_back({row.cells[ColumnName], row.cells[ColumnPath], &row.entry});
        ConverterSettings settings;
        settings.output = output;
        settings.OutputFolder = out + u'/';
        const ConversionRequest request = BuildConversionRequest(conversionRows, settings);
        QStringList outputs;
        for (const CConversionTask& task : request.tasks) {
            const TaskResult result = RunTask(task, output);
            if (!result.running)
                return {};
            outputs << task.destinationPath;
        }
        return outputs;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_mpg123 = std::make_unique<Mpg123Library>();
    }

    void listsTracksInsteadOfImage_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("WAV image") << QStringLiteral("wav");
        QTest::newRow("FLAC image") << QStringLiteral("flac");
    }
    void listsTracksInsteadOfImage() {
        QFETCH(QString, extension);
        const QString folder = albumFolder(extension, extension);
        QVERIFY(!folder.isEmpty());
        const std::vector<MediaRow> rows = load(folder);
        QStringList names;
        for (const MediaRow& row : rows)
            names << row.cells[ColumnName];
        // The sheet's tracks first, then the folder's other files; the image is not listed again.
        QCOMPARE(names, (QStringList{QStringLiteral("01 - Тишина"), QStringLiteral("02 - 静かな夜"),
                                     QStringLiteral("03 - Ωμέγα / Ψ"), QStringLiteral("04 - Café"),
                                     QStringLiteral("single.wav")}));
        int64_t total = 0;
        for (int track = 0; track < kTracks; ++track) {
            const MediaRow& row = rows[size_t(track)];
            QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
            QCOMPARE(row.cells[ColumnPath], folder + u'/');
            QCOMPARE(row.cells[ColumnType], extension.toUpper());
            QCOMPARE(row.cells[ColumnFrequency], QStringLiteral("44100 Hz"));
            QCOMPARE(row.cells[ColumnChannel], QStringLiteral("2 (Stereo)"));
            QCOMPARE(row.cells[ColumnTrack], QString::number(track + 1));
            QCOMPARE(row.cells[ColumnAlbum], QStringLiteral("Альбом 夜"));
            QCOMPARE(row.cells[ColumnAlbumArtist], QStringLiteral("Ансамбль"));
            QCOMPARE(row.cells[ColumnArtist],
                     track == 0 ? QStringLiteral("Солист") : QStringLiteral("Ансамбль"));
            QCOMPARE(row.cells[ColumnGenre], QStringLiteral("Ambient"));
            QCOMPARE(row.cells[ColumnDate], QStringLiteral("2024"));
            // Each track runs from its INDEX 01 to the next one's: the pregap stays with track 1.
            QCOMPARE(row.entry.totalSamples, int64_t(kTrackFrames) * 2);
            QCOMPARE(row.cells[ColumnDuration], QStringLiteral("00:00:01"));
            total += row.entry.totalSamples;
        }
        QCOMPARE(total, int64_t(kTracks) * kTrackFrames * 2);
    }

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
        QVERIFY(WriteFile(folder + QStringLiteral("/album.cue"),
                          "FILE \"one.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                          "    INDEX 00 00:00:00\n    INDEX 01 00:00:10\n"
                          "FILE \"two.wav\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n"
                          "    INDEX 00 00:00:00\n    INDEX 01 00:00:30\n"));
        const std::vector<MediaRow> rows = load(folder);
        QCOMPARE(int(rows.size()), 2);
        for (const MediaRow& row : rows)
            QCOMPARE(row.entry.totalSamples, int64_t(kRate) * 2);
        const QStringList outputs = convert(rows, WavSettings(), path(QStringLiteral("file per track out")));
        QCOMPARE(outputs.size(), 2);
        QVERIFY(JoinedSamples(outputs) == JoinedSamples(files));
    }

    // The log and the progress window name the image and where in it the track lies.
    void shownSourceNamesTheTracksPlace() {
        const QString folder = albumFolder(QStringLiteral("shown"), QStringLiteral("wav"));
        QVERIFY(!folder.isEmpty());
        const std::vector<MediaRow> rows = load(folder);
        std::vector<ConversionRow> conversionRows;
        for (const MediaRow& row : rows)
            conversionRows.push_back({row.cells[ColumnName], row.cells[ColumnPath], &row.entry});
        ConverterSettings settings;
        settings.OutputFolder = path(QStringLiteral("shown-out/"));
        const ConversionRequest request = BuildConversionRequest(conversionRows, settings);
        QCOMPARE(request.tasks.size(), size_t(kTracks + 1));
        const QString image = folder + QStringLiteral("/album.wav");
        QCOMPARE(tasklog::ShownSource(request.tasks[0]),
                 image + QStringLiteral(", from 0:00.000 to 0:01.000"));
        QCOMPARE(tasklog::ShownSource(request.tasks[kTracks - 1]),
                 image + QStringLiteral(", from 0:03.000 to 0:04.000"));
        QCOMPARE(tasklog::ShownSource(request.tasks[kTracks]), folder + QStringLiteral("/single.wav"));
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

    // A broken sheet lists its rows as unreadable with the reason, and the load goes on.
    void brokenSheetsAreUnreadable_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("reasons");
        const QByteArray head = "FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n";
        QTest::newRow("missing file")
            << QByteArray(
                   "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:30\n")
            << QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Two")}
            << QStringList{QStringLiteral("Cue Error: The file gone.wav is missing"),
                           QStringLiteral("Cue Error: The file gone.wav is missing")};
        QTest::newRow("indexes out of order")
            << head + "    INDEX 01 00:00:40\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:20\n"
            << QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Two")}
            << QStringList{QStringLiteral("Cue Error: The indexes of the track are out of order"), QString()};
        QTest::newRow("pregap after its index")
            << head + "    INDEX 00 00:00:30\n    INDEX 01 00:00:10\n"
            << QStringList{QStringLiteral("01 - One")}
            << QStringList{QStringLiteral("Cue Error: The indexes of the track are out of order")};
        QTest::newRow("index past the end")
            << head + "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:05:00\n"
            << QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Two")}
            << QStringList{QString(), QStringLiteral("Cue Error: The track starts past the end of %1")};
        // Not broken: a command of the ripper's own is passed over, as players do.
        QTest::newRow("a ripper's own command")
            << head + "    INDEX 01 00:00:00\n    RIPPER \"XLD PROFILE 2\"\n  TRACK 02 AUDIO\n"
                      "    TITLE \"Two\"\n    INDEX 01 00:00:30\n"
            << QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Two")}
            << QStringList{QString(), QString()};
        QTest::newRow("cannot be parsed")
            << QByteArray("this is no cue sheet\n") << QStringList{QStringLiteral("album.cue")}
            << QStringList{QStringLiteral("Cue Error: The cue sheet cannot be parsed")};
        QTest::newRow("no file") << QByteArray("TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n")
                                 << QStringList{QStringLiteral("01 - One")}
                                 << QStringList{QStringLiteral("Cue Error: The track names no file")};
    }
    void brokenSheetsAreUnreadable() {
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, names);
        QFETCH(QStringList, reasons);
        const QString folder =
            path(QStringLiteral("broken-%1").arg(QString::fromUtf8(QTest::currentDataTag())));
        QVERIFY(QDir().mkpath(folder));
        const QString image = folder + QStringLiteral("/image.wav");
        QVERIFY(WriteToneWav(image, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate));
        QVERIFY(WriteFile(folder + QStringLiteral("/album.cue"), sheet));
        QVERIFY(WriteToneWav(folder + QStringLiteral("/later.wav"), kRate, 2,
                             SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100));

        const std::vector<MediaRow> rows = load(folder, 1);
        QStringList listed;
        QStringList given;
        for (const MediaRow& row : rows) {
            listed << row.cells[ColumnName];
            given << row.entry.unreadableReason;
            QCOMPARE(row.entry.unreadable, !row.entry.unreadableReason.isEmpty());
            QCOMPARE(row.typeInRed, row.entry.unreadable);
        }
        // The files after the sheet are still listed; an image the sheet does not name stays a file of
        // its own.
        QStringList expectedNames = names;
        if (!sheet.contains("\"image.wav\""))
            expectedNames << QStringLiteral("image.wav");
        expectedNames << QStringLiteral("later.wav");
        QCOMPARE(listed, expectedNames);
        for (qsizetype index = 0; index < reasons.size(); ++index)
            QCOMPARE(given[index],
                     reasons[index].contains(u'%') ? reasons[index].arg(image) : reasons[index]);
    }

    // A sheet in UTF-8 with a byte order mark, one in Windows-1252 (the code page of old rips), and one
    // in UTF-16 as some Windows rippers write them.
    void sheetEncodings_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("title");
        const auto sheet = [](const QString& title) {
            return QStringLiteral(
                       "TITLE \"%1\"\r\nPERFORMER \"Art\"\r\nFILE \"image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                       "    TITLE \"%1\"\r\n    INDEX 01 00:00:00\r\n")
                .arg(title);
        };
        const QString european = QStringLiteral("Café – Zoë");
        const QString anyScript = QStringLiteral("Café – Ж 夜");
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + sheet(anyScript).toUtf8() << anyScript;
        QTest::newRow("Windows-1252") << ToWindows1252(sheet(european)) << european;
        QByteArray utf16("\xFF\xFE", 2);
        for (const QChar c : sheet(anyScript)) {
            utf16 += char(c.unicode() & 0xFF);
            utf16 += char(c.unicode() >> 8);
        }
        QTest::newRow("UTF-16") << utf16 << anyScript;
    }
    void sheetEncodings() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, title);
        const QString folder =
            path(QStringLiteral("encoding-%1").arg(QString::fromUtf8(QTest::currentDataTag())));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteToneWav(folder + QStringLiteral("/image.wav"), kRate, 2,
                             SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4410));
        QVERIFY(WriteFile(folder + QStringLiteral("/album.cue"), sheet));
        const std::vector<MediaRow> rows = load(folder);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows[0].cells[ColumnAlbum], title);
        QCOMPARE(rows[0].cells[ColumnTitle], title);
        QCOMPARE(rows[0].cells[ColumnName], QStringLiteral("01 - ") + title);
    }
};

QTEST_GUILESS_MAIN(TestCueTracks)
#include "tst_cue_tracks.moc"
