// Albums as one image and a cue sheet, loaded: a folder load lists the tracks instead of the image,
// names their place, and lists broken sheets as unreadable in every encoding without stopping.
#include "tests/batch/cue_tracks_fixture.h"

#include <QTest>

using namespace cuetest;

// Writes small albums, each an image and a cue sheet, into folders of their own, loads the folder
// and compares the rows with what the sheet says. The fixture base class supplies the album, the
// paths and the load. One test carries the loaded rows on into BuildConversionRequest, to see how
// a track's place in the image is shown. The tests for broken sheets and for encodings write their
// sheets byte by byte, since the exact bytes are what they are about.
class TestCueListing : public CueTracksFixture {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others, and skips them if it fails.
    void initTestCase() { setUpCase(); }

    void listsTracksInsteadOfImage_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("WAV image") << QStringLiteral("wav");
        QTest::newRow("FLAC image") << QStringLiteral("flac");
    }

    // Runs the same album as a WAV and as a FLAC image; the type column is the one cell expected
    // to differ. The slash in the third title stays in the listed name.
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
        // The comparison of names above has already fixed the number of rows, so indexing the
        // tracks here stays in range.
        int64_t total = 0;
        for (int track = 0; track < kTracks; ++track) {
            const MediaRow& row = rows[size_t(track)];
            QVERIFY2(!row.entry.unreadable, qPrintable(row.entry.unreadableReason));
            QCOMPARE(row.cells[ColumnPath], folder + u'/');
            QCOMPARE(row.cells[ColumnType], extension.toUpper());
            QCOMPARE(row.cells[ColumnFrequency], QStringLiteral("44100 Hz"));
            QCOMPARE(row.cells[ColumnChannel], QStringLiteral("2 (Stereo)"));
            // The track column has the bare number, 1, while the name pads it to 01.
            QCOMPARE(row.cells[ColumnTrack], QString::number(track + 1));
            QCOMPARE(row.cells[ColumnAlbum], QStringLiteral("Альбом 夜"));
            QCOMPARE(row.cells[ColumnAlbumArtist], QStringLiteral("Ансамбль"));
            // Track 1 has a performer of its own; the others take over the album's.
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

    // The log and the progress window name the image and where in it the track lies.
    void shownSourceNamesTheTracksPlace() {
        const QString folder = albumFolder(QStringLiteral("shown"), QStringLiteral("wav"));
        QVERIFY(!folder.isEmpty());
        const std::vector<MediaRow> rows = load(folder);
        std::vector<ConversionRow> conversionRows;
        // The conversion rows point into rows, so the loop must go by reference, and rows must
        // stay alive and unchanged until the request is built. A copied row would leave a dangling
        // pointer.
        for (const MediaRow& row : rows)
            conversionRows.push_back({row.cells[ColumnName], row.cells[ColumnPath], &row.entry});
        ConverterSettings settings;
        settings.OutputFolder = path(QStringLiteral("shown-out/"));
        const ConversionRequest request = BuildConversionRequest(conversionRows, settings);
        // The four tracks and single.wav, which comes last as it did in the list.
        QCOMPARE(request.tasks.size(), size_t(kTracks + 1));
        const QString image = folder + QStringLiteral("/album.wav");
        QCOMPARE(tasklog::ShownSource(request.tasks[0]),
                 image + QStringLiteral(", from 0:00.000 to 0:01.000"));
        // The last track has no next index to end at, yet its end is still given: the fourth
        // second of the image.
        QCOMPARE(tasklog::ShownSource(request.tasks[kTracks - 1]),
                 image + QStringLiteral(", from 0:03.000 to 0:04.000"));
        // A file that is not part of an image is shown by its path, with no range.
        QCOMPARE(tasklog::ShownSource(request.tasks[kTracks]), folder + QStringLiteral("/single.wav"));
    }

    // A broken sheet lists its rows as unreadable with the reason, and the load goes on.
    void brokenSheetsAreUnreadable_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("reasons");
        // Leaves track 1 open without an index, so a row can go on with the index lines it needs.
        const QByteArray head = "FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n";
        QTest::newRow("missing file")
            << QByteArray(
                   "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:30\n")
            << QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Two")}
            << QStringList{QStringLiteral("Cue Error: The file gone.wav is missing"),
                           QStringLiteral("Cue Error: The file gone.wav is missing")};
        // Track 1 would start at 40/75 s and end at 20/75 s, where track 2 starts. The fault is
        // reported on track 1, and track 2 stays readable.
        QTest::newRow("indexes out of order")
            << head + "    INDEX 01 00:00:40\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:20\n"
            << QStringList{QStringLiteral("01 - One"), QStringLiteral("02 - Two")}
            << QStringList{QStringLiteral("Cue Error: The indexes of the track are out of order"), QString()};
        QTest::newRow("pregap after its index")
            << head + "    INDEX 00 00:00:30\n    INDEX 01 00:00:10\n"
            << QStringList{QStringLiteral("01 - One")}
            << QStringList{QStringLiteral("Cue Error: The indexes of the track are out of order")};
        // The image lasts one second and track 2 starts at five. Track 1 stays readable although
        // its next index lies past the end. %1 stands for the image's path, which is known once
        // the test has made its folder.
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
        // With no tracks to list, a single row takes the name of the sheet itself.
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
        // A folder for each data row keeps the files of one sheet out of the next one's listing.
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
            // Three signs have to agree: the unreadable flag, a reason that is not empty, and the
            // type shown in red.
            QCOMPARE(row.entry.unreadable, !row.entry.unreadableReason.isEmpty());
            QCOMPARE(row.typeInRed, row.entry.unreadable);
        }
        // The files after the sheet are still listed; an image the sheet does not name stays a file of
        // its own.
        QStringList expectedNames = names;
        // The quotes belong to the search: it asks whether a FILE line names the image. In the
        // rows for the missing file, the unparsable sheet and the track without a file none does,
        // so the image is listed before later.wav.
        if (!sheet.contains("\"image.wav\""))
            expectedNames << QStringLiteral("image.wav");
        expectedNames << QStringLiteral("later.wav");
        QCOMPARE(listed, expectedNames);
        // The names matched, so given is at least as long as reasons. arg is called just where
        // there is a placeholder, because Qt warns when it finds none.
        for (qsizetype index = 0; index < reasons.size(); ++index)
            QCOMPARE(given[index],
                     reasons[index].contains(u'%') ? reasons[index].arg(image) : reasons[index]);
    }

    // A sheet in UTF-8 with a byte order mark, one in Windows-1252 (the code page of old rips), and one
    // in UTF-16 as some Windows rippers write them.
    void sheetEncodings_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("title");
        // arg replaces both %1 at once, so album and track get the same title.
        const auto sheet = [](const QString& title) {
            return QStringLiteral(
                       "TITLE \"%1\"\r\nPERFORMER \"Art\"\r\nFILE \"image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                       "    TITLE \"%1\"\r\n    INDEX 01 00:00:00\r\n")
                .arg(title);
        };
        // Windows-1252 has all of these characters. The dash is 0x96 there, a control code in
        // Latin-1, so decoding as Latin-1 would not give this title.
        const QString european = QStringLiteral("Café – Zoë");
        const QString anyScript = QStringLiteral("Café – Ж 夜");
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + sheet(anyScript).toUtf8() << anyScript;
        QTest::newRow("Windows-1252") << ToWindows1252(sheet(european)) << european;
        // FF FE marks little-endian order, so the loop adds the low byte first: Ж, U+0416, becomes
        // 16 04. Each character here fits in one UTF-16 unit.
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
        // One row: the track has taken the image's place in the list.
        QCOMPARE(int(rows.size()), 1);
        // The album title is on the sheet's first line, right behind the byte order mark, so a
        // mark left in the text would spoil this cell first.
        QCOMPARE(rows[0].cells[ColumnAlbum], title);
        QCOMPARE(rows[0].cells[ColumnTitle], title);
        QCOMPARE(rows[0].cells[ColumnName], QStringLiteral("01 - ") + title);
    }
};

QTEST_GUILESS_MAIN(TestCueListing)
#include "tst_cue_listing.moc"
