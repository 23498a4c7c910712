// Album images that carry their cue sheet inside: a FLAC file's CUESHEET block (written by the flac
// tool) or CUESHEET Vorbis comment (metaflac), and WavPack's Cuesheet APE tag. Listed as their tracks,
// cut exactly to the sheet's samples, titled from the sheet or from the tags a ripper wrote; a sheet
// that cannot be used leaves the file whole and says why; a .cue beside the file stands before it.
#include "filelist/cue_rows.h"
#include "filelist/embedded_cue_sheet.h"
#include "tests/batch/cue_tracks_fixture.h"

#include <QTest>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/wavpackfile.h>

using namespace cuetest;

namespace {

// A 48 kHz mono image, no CD: the flac tool takes the sheet's indexes as sample numbers, so the
// tracks start between CD frames. Track 2's pregap (INDEX 00) belongs to track 1.
constexpr int kExactRate = 48000;
const QByteArray kSampleSheet = "FILE \"image.wav\" WAVE\n"
                                "  TRACK 01 AUDIO\n    INDEX 01 0\n"
                                "  TRACK 02 AUDIO\n    INDEX 00 11111\n    INDEX 01 12345\n"
                                "  TRACK 03 AUDIO\n    INDEX 01 30001\n";
const std::vector<std::pair<int64_t, int64_t>> kSampleRanges = {{0, 12345}, {12345, 30001}, {30001, 48000}};

std::vector<int32_t> Range(const std::vector<int32_t>& samples, int64_t from, int64_t to, int channels) {
    return {samples.begin() + from * channels, samples.begin() + to * channels};
}

QStringList Names(const std::vector<MediaRow>& rows) {
    QStringList names;
    for (const MediaRow& row : rows)
        names << row.cells[ColumnName];
    return names;
}

} // namespace

class TestEmbeddedCue : public CueTracksFixture {
    Q_OBJECT

    // A FLAC image in a folder of its own, made by the flac tool from a WAV with `arguments` before it,
    // then given `tags` by metaflac (each "--set-tag=..." or "--set-tag-from-file=...").
    QString flacImage(const QString& name, const QString& wav, const QStringList& arguments,
                      const QStringList& tags) {
        const QString folder = path(name);
        if (!QDir().mkpath(folder))
            return {};
        const QString image = folder + QStringLiteral("/image.flac");
        if (!RunTool(QStringLiteral("flac"), QStringList{QStringLiteral("-s"), QStringLiteral("-f")} +
                                                 arguments + QStringList{QStringLiteral("-o"), image, wav}))
            return {};
        if (!tags.isEmpty() && !RunTool(QStringLiteral("metaflac"), tags + QStringList{image}))
            return {};
        return image;
    }

    // The WAV of the album fixture's four tones, and the album's sheet beside it as a file.
    QString albumWav() {
        const QString folder = albumFolder(QStringLiteral("wav"), QStringLiteral("wav"));
        return folder.isEmpty() ? QString() : folder + QStringLiteral("/album.wav");
    }

    // The 48 kHz image's WAV and its sample sheet, once.
    QString exactWav() {
        const QString wav = path(QStringLiteral("exact.wav"));
        if (!QFileInfo::exists(wav) &&
            (!RunTool(QStringLiteral("sox"),
                      {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"),
                       QString::number(kExactRate), QStringLiteral("-c"), QStringLiteral("1"),
                       QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"),
                       QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("100-4000")}) ||
             !WriteFile(path(QStringLiteral("exact.cue")), kSampleSheet)))
            return {};
        return wav;
    }

    // Each output decodes to its range of the source as the flac tool decodes the source.
    void compareWithSource(const QString& image, const QStringList& outputs,
                           const std::vector<std::pair<int64_t, int64_t>>& ranges) {
        const QString decoded = image + QStringLiteral(".decoded.wav");
        QVERIFY(
            RunTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-d"), QStringLiteral("-f"),
                                             QStringLiteral("-o"), decoded, image}));
        WavContent source;
        QVERIFY(ReadWav(decoded, source));
        QCOMPARE(outputs.size(), qsizetype(ranges.size()));
        for (size_t track = 0; track < ranges.size(); ++track) {
            WavContent content;
            QVERIFY(ReadWav(outputs[qsizetype(track)], content));
            QCOMPARE(content.channels, source.channels);
            QVERIFY2(content.samples ==
                         Range(source.samples, ranges[track].first, ranges[track].second, source.channels),
                     qPrintable(QStringLiteral("track %1").arg(track + 1)));
        }
    }

    // The album's WavPack image in a folder of its own, made by wavpack, its sheet in a Cuesheet APE
    // tag written by TagLib as taggers write it; track 4's title only in a ripper's tag.
    QString wavPackImage() {
        const QString wav = albumWav();
        const QString folder = path(QStringLiteral("wavpack"));
        const QString image = folder + QStringLiteral("/album.wv");
        if (wav.isEmpty() || !QDir().mkpath(folder))
            return {};
        if (QFileInfo::exists(image))
            return image;
        if (!RunTool(QStringLiteral("wavpack"),
                     {QStringLiteral("-q"), QStringLiteral("-y"), wav, QStringLiteral("-o"), image}))
            return {};
        QByteArray sheet = AlbumSheet(QStringLiteral("CDImage.wav"));
        sheet.replace("    TITLE \"Café\"\r\n", "");
        TagLib::WavPack::File file(QFile::encodeName(image).constData(), false);
        if (!file.isValid())
            return {};
        TagLib::APE::Tag* tag = file.APETag(true);
        tag->addValue("Cuesheet", TagLib::String(sheet.constData(), TagLib::String::UTF8));
        tag->addValue("Cue_Track04_Title", TagLib::String("Café", TagLib::String::UTF8));
        return file.save() ? image : QString();
    }

private slots:
    void initTestCase() { setUpCase(); }

    // A CUESHEET block's sample positions cut the tracks exactly, between CD frames too; a CUESHEET
    // comment's CD frames cut a CD image at its frames. Either way the outputs are the source's ranges.
    void tracksAreTheSourcesRanges_data() {
        QTest::addColumn<bool>("block");
        QTest::newRow("CUESHEET block") << true;
        QTest::newRow("CUESHEET Vorbis comment") << false;
    }

    void tracksAreTheSourcesRanges() {
        QFETCH(bool, block);
        std::vector<std::pair<int64_t, int64_t>> ranges;
        QString image;
        if (block) {
            const QString wav = exactWav();
            QVERIFY(!wav.isEmpty());
            image = flacImage(QStringLiteral("exact block"), wav,
                              {QStringLiteral("--cuesheet=") + path(QStringLiteral("exact.cue"))}, {});
            ranges = kSampleRanges;
        } else {
            const QString wav = albumWav();
            QVERIFY(!wav.isEmpty());
            image = flacImage(QStringLiteral("album comment"), wav, {},
                              {QStringLiteral("--set-tag-from-file=CUESHEET=") +
                               QFileInfo(wav).absolutePath() + QStringLiteral("/album.cue")});
            for (int64_t track = 0; track < kTracks; ++track)
                ranges.emplace_back(track * kTrackFrames, (track + 1) * kTrackFrames);
        }
        QVERIFY(!image.isEmpty());
        const std::vector<MediaRow> rows = load(QFileInfo(image).absolutePath());
        QCOMPARE(rows.size(), ranges.size());
        for (size_t track = 0; track < rows.size(); ++track) {
            const MediaEntry& entry = rows[track].entry;
            QVERIFY2(!entry.unreadable, qPrintable(entry.unreadableReason));
            QVERIFY(entry.cueTrack);
            QCOMPARE(entry.cueTrack->imagePath, image);
            QCOMPARE(entry.cueTrack->startFrame, ranges[track].first);
            QCOMPARE(entry.cueTrack->frameCount, ranges[track].second - ranges[track].first);
            QCOMPARE(entry.totalSamples, entry.cueTrack->frameCount * int64_t(entry.channels));
            QCOMPARE(rows[track].cells[ColumnTrack], QString::number(track + 1));
            QCOMPARE(rows[track].cells[ColumnType], QStringLiteral("FLAC"));
        }
        const QString out = image + QStringLiteral(" tracks");
        compareWithSource(image, convert(rows, WavSettings(), out), ranges);
        OutputSettings flac = WavSettings();
        flac.outputFormat = AudioFormat::Flac;
        compareWithSource(image, convert(rows, flac, out + QStringLiteral(" flac")), ranges);
    }

    // The sheet's TITLE lines and texts name the tracks; a sheet without them (a CUESHEET block) takes
    // the titles a ripper tagged the file with, and the album's texts from the file's tags.
    void titlesComeFromTheSheetOrTheTags() {
        const QString wav = albumWav();
        QVERIFY(!wav.isEmpty());
        const QString sheet = QFileInfo(wav).absolutePath() + QStringLiteral("/album.cue");
        const QString withSheet = flacImage(QStringLiteral("titled by sheet"), wav, {},
                                            {QStringLiteral("--set-tag-from-file=CUESHEET=") + sheet});
        QVERIFY(!withSheet.isEmpty());
        std::vector<MediaRow> rows = load(QFileInfo(withSheet).absolutePath());
        QCOMPARE(Names(rows), (QStringList{QStringLiteral("01 - Тишина"), QStringLiteral("02 - 静かな夜"),
                                           QStringLiteral("03 - Ωμέγα / Ψ"), QStringLiteral("04 - Café")}));
        QCOMPARE(rows[0].cells[ColumnArtist], QStringLiteral("Солист"));
        QCOMPARE(rows[1].cells[ColumnAlbum], QStringLiteral("Альбом 夜"));
        OutputSettings output = WavSettings();
        output.outputFormat = AudioFormat::Flac;
        const QStringList outputs = convert(rows, output, path(QStringLiteral("titled out")));
        QCOMPARE(outputs.size(), kTracks);
        TagLib::FLAC::File third(QFile::encodeName(outputs[2]).constData());
        QVERIFY(third.isValid() && third.xiphComment());
        QCOMPARE(QString::fromStdString(third.xiphComment()->title().to8Bit(true)),
                 QStringLiteral("Ωμέγα / Ψ"));
        QCOMPARE(
            QString::fromStdString(third.xiphComment()->fieldListMap()["COMPOSER"].toString().to8Bit(true)),
            QStringLiteral("Сочинитель"));
        // The sheet is the image's, not the track's: it goes nowhere.
        QVERIFY(!third.xiphComment()->contains("CUESHEET"));

        const QString wavExact = exactWav();
        QVERIFY(!wavExact.isEmpty());
        const QString tagged = flacImage(QStringLiteral("titled by tags"), wavExact,
                                         {QStringLiteral("--cuesheet=") + path(QStringLiteral("exact.cue"))},
                                         {QStringLiteral("--set-tag=ALBUM=Tagged album"),
                                          QStringLiteral("--set-tag=CUE_TRACK01_TITLE=Erste"),
                                          QStringLiteral("--set-tag=TITLE[2]=Zweite")});
        QVERIFY(!tagged.isEmpty());
        rows = load(QFileInfo(tagged).absolutePath());
        QCOMPARE(Names(rows), (QStringList{QStringLiteral("01 - Erste"), QStringLiteral("02 - Zweite"),
                                           QStringLiteral("03")}));
        QCOMPARE(rows[2].cells[ColumnAlbum], QStringLiteral("Tagged album"));

        // A block and a comment with as many tracks: the block's positions, the comment's texts.
        const QString texts = path(QStringLiteral("texts.txt"));
        QVERIFY(WriteFile(
            texts, "TITLE \"Both\"\nFILE \"other.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"Eins\"\n"
                   "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  TITLE \"Zwei\"\n  INDEX 01 00:00:10\n"
                   "FILE \"more.wav\" WAVE\n TRACK 03 AUDIO\n  TITLE \"Drei\"\n  INDEX 01 00:00:00\n"));
        const QString both = flacImage(QStringLiteral("block and comment"), wavExact,
                                       {QStringLiteral("--cuesheet=") + path(QStringLiteral("exact.cue"))},
                                       {QStringLiteral("--set-tag-from-file=CUESHEET=") + texts});
        QVERIFY(!both.isEmpty());
        rows = load(QFileInfo(both).absolutePath());
        QCOMPARE(Names(rows), (QStringList{QStringLiteral("01 - Eins"), QStringLiteral("02 - Zwei"),
                                           QStringLiteral("03 - Drei")}));
        QCOMPARE(rows[1].cells[ColumnAlbum], QStringLiteral("Both"));
        for (size_t track = 0; track < rows.size(); ++track)
            QCOMPARE(rows[track].entry.cueTrack->startFrame, kSampleRanges[track].first);
    }

    // A sheet inside the file that cannot be used leaves the file one row, whole and convertible, with
    // the reason in the load's messages and over the row; nothing is cut.
    void unusableSheetLeavesTheFileWhole_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a sheet") << QByteArray("just some words\nand more of them\n")
                                     << QStringLiteral("cannot be parsed");
        QTest::newRow("no tracks") << QByteArray("TITLE \"Album\"\nPERFORMER \"Someone\"\n")
                                   << QStringLiteral("names no tracks");
        QTest::newRow("past the end")
            << QByteArray("FILE \"x.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                          " TRACK 02 AUDIO\n  INDEX 01 59:00:00\n")
            << QStringLiteral("starts past the end");
        QTest::newRow("two files") << QByteArray(
                                          "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                          "FILE \"b.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n")
                                   << QStringLiteral("more than one file");
        QTest::newRow("out of order") << QByteArray("TRACK 01 AUDIO\n  INDEX 01 00:02:00\n"
                                                    "TRACK 02 AUDIO\n  INDEX 01 00:01:00\n")
                                      << QStringLiteral("out of order");
    }

    void unusableSheetLeavesTheFileWhole() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, reason);
        const QString wav = albumWav();
        QVERIFY(!wav.isEmpty());
        const QString sheetFile =
            path(QStringLiteral("broken-%1.txt").arg(QLatin1String(QTest::currentDataTag())));
        QVERIFY(WriteFile(sheetFile, sheet));
        const QString image =
            flacImage(QStringLiteral("broken %1").arg(QLatin1String(QTest::currentDataTag())), wav, {},
                      {QStringLiteral("--set-tag-from-file=CUESHEET=") + sheetFile});
        QVERIFY(!image.isEmpty());
        std::vector<MediaRow> rows;
        ReadingContexts contexts;
        ReadFoundFileRows(FoundFile::fromNative(QFile::encodeName(image)), contexts,
                          [&]() -> MediaRow& { return rows.emplace_back(); });
        QCOMPARE(rows.size(), size_t(1));
        const MediaRow& row = rows[0];
        QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
        QVERIFY(!row.entry.cueTrack);
        QCOMPARE(row.cells[ColumnName], QStringLiteral("image.flac"));
        QCOMPARE(row.entry.totalSamples, int64_t(kTracks) * kTrackFrames * 2);
        QCOMPARE(row.messages.size(), qsizetype(1));
        QVERIFY2(row.messages[0].contains(reason) && row.messages[0].contains(QLatin1String("CUESHEET")),
                 qPrintable(row.messages[0]));
        QCOMPARE(row.entry.listingNote, row.messages[0]);
        const QStringList outputs = convert(rows, WavSettings(), image + QStringLiteral(" out"));
        QCOMPARE(outputs.size(), 1);
        WavContent whole;
        QVERIFY(ReadWav(outputs[0], whole));
        QCOMPARE(whole.samples.size(), size_t(kTracks * kTrackFrames * 2));
    }

    // A sheet of one track names nothing the file does not: the file stays as it is, without a word.
    void oneTrackSheetLeavesTheFileAsItIs() {
        const QString wav = albumWav();
        QVERIFY(!wav.isEmpty());
        const QString sheet = path(QStringLiteral("one track.cue"));
        QVERIFY(WriteFile(sheet, "FILE \"x.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
        const QString image =
            flacImage(QStringLiteral("one track"), wav, {QStringLiteral("--cuesheet=") + sheet}, {});
        QVERIFY(!image.isEmpty());
        QCOMPARE(FindEmbeddedCueSheet(image, AudioFormat::Flac).sheet.tracks.size(), size_t(1));
        const std::vector<MediaRow> rows = load(QFileInfo(image).absolutePath());
        QCOMPARE(Names(rows), QStringList{QStringLiteral("image.flac")});
        QVERIFY(!rows[0].entry.cueTrack);
        QVERIFY(rows[0].messages.isEmpty());
        QVERIFY(rows[0].entry.listingNote.isEmpty());
    }

    // A .cue beside the file is the user's own: the folder lists the album once, as that sheet's
    // tracks, and so does the file added on its own.
    void sheetBesideStandsBeforeTheEmbeddedOne() {
        const QString wav = albumWav();
        QVERIFY(!wav.isEmpty());
        const QString inside = path(QStringLiteral("inside.txt"));
        QVERIFY(WriteFile(inside, "TRACK 01 AUDIO\n TITLE \"Inside\"\n INDEX 01 00:00:00\n"
                                  "TRACK 02 AUDIO\n TITLE \"Also inside\"\n INDEX 01 00:02:00\n"));
        const QString image = flacImage(QStringLiteral("both sheets"), wav, {},
                                        {QStringLiteral("--set-tag-from-file=CUESHEET=") + inside});
        QVERIFY(!image.isEmpty());
        const QString folder = QFileInfo(image).absolutePath();
        QVERIFY(WriteFile(folder + QStringLiteral("/album.cue"), AlbumSheet(QStringLiteral("image.flac"))));
        const QStringList beside{QStringLiteral("01 - Тишина"), QStringLiteral("02 - 静かな夜"),
                                 QStringLiteral("03 - Ωμέγα / Ψ"), QStringLiteral("04 - Café")};
        QCOMPARE(Names(load(folder)), beside);
        std::vector<MediaRow> alone;
        ReadingContexts contexts;
        ReadFoundFileRows(FoundFile::fromNative(QFile::encodeName(image)), contexts,
                          [&]() -> MediaRow& { return alone.emplace_back(); });
        QCOMPARE(Names(alone), beside);
        QCOMPARE(alone[1].entry.cueTrack->startFrame, int64_t(kTrackFrames));
    }

    // WavPack's Cuesheet APE tag, written by TagLib as taggers write it, with a ripper's title tag.
    void wavPackCuesheetTagIsFound() {
        const QString image = wavPackImage();
        QVERIFY(!image.isEmpty());
        const QString wav = albumWav();
        const EmbeddedCueSheet found = FindEmbeddedCueSheet(image, 0);
        QCOMPARE(found.source, QStringLiteral("Cuesheet APE tag"));
        QVERIFY2(found.sheet.error.isEmpty(), qPrintable(found.sheet.error));
        QCOMPARE(found.sheet.tracks.size(), size_t(kTracks));
        QStringList titles;
        for (const CueSheetTrack& track : found.sheet.tracks) {
            titles << track.title;
            QCOMPARE(track.file, QStringLiteral("album.wv"));
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("Тишина"), QStringLiteral("静かな夜"),
                                      QStringLiteral("Ωμέγα / Ψ"), QStringLiteral("Café")}));
        QCOMPARE(found.sheet.tracks[1].index01, 75L);
        // Monkey's Audio keeps the same tag: a stand-in whose header names it (no tool here writes one;
        // the sheet is read from the tag alone).
        QVERIFY(QDir().mkpath(path(QStringLiteral("monkeys"))));
        const QString ape = path(QStringLiteral("monkeys/album.ape"));
        QVERIFY(WriteFile(ape, QByteArray("MAC ") + QByteArray(60, '\0')));
        {
            TagLib::APE::File file(QFile::encodeName(ape).constData(), false);
            QVERIFY(file.isValid());
            file.APETag(true)->addValue(
                "Cuesheet",
                TagLib::String(AlbumSheet(QStringLiteral("x.wav")).constData(), TagLib::String::UTF8));
            QVERIFY(file.save());
        }
        const EmbeddedCueSheet monkeys = FindEmbeddedCueSheet(ape, 0);
        QCOMPARE(monkeys.source, QStringLiteral("Cuesheet APE tag"));
        QCOMPARE(monkeys.sheet.tracks.size(), size_t(kTracks));
        QCOMPARE(monkeys.sheet.tracks[3].file, QStringLiteral("album.ape"));
        // A file of a kind that holds no sheet, and a FLAC without one, give none.
        QVERIFY(FindEmbeddedCueSheet(wav, AudioFormat::Wav).source.isEmpty());
        const QString plain = flacImage(QStringLiteral("plain"), wav, {}, {});
        QVERIFY(FindEmbeddedCueSheet(plain, AudioFormat::Flac).source.isEmpty());
    }

    // Where a format reads WavPack, the image is listed as its tracks and each converts to its range
    // of the album exactly.
    void wavPackTracksAreTheAlbumsRanges() {
        const QString image = wavPackImage();
        QVERIFY(!image.isEmpty());
        if (FormatOfExtension(image) == 0)
            QSKIP("no format reads WavPack files");
        const std::vector<MediaRow> rows = load(QFileInfo(image).absolutePath());
        QCOMPARE(Names(rows), (QStringList{QStringLiteral("01 - Тишина"), QStringLiteral("02 - 静かな夜"),
                                           QStringLiteral("03 - Ωμέγα / Ψ"), QStringLiteral("04 - Café")}));
        const QStringList outputs = convert(rows, WavSettings(), path(QStringLiteral("wavpack tracks")));
        QCOMPARE(outputs.size(), kTracks);
        WavContent album;
        QVERIFY(ReadWav(albumWav(), album));
        for (int track = 0; track < kTracks; ++track) {
            WavContent content;
            QVERIFY(ReadWav(outputs[track], content));
            QVERIFY(content.samples == Range(album.samples, int64_t(track) * kTrackFrames,
                                             int64_t(track + 1) * kTrackFrames, album.channels));
        }
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedCue)
#include "tst_embedded_cue.moc"
