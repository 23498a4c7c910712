// Cue sheets as rippers and people write them: values with and without quotes, remarks of every kind,
// commands of a ripper's own, and the layout that moves a track into the next file between its pregap
// and its start. The parser prints nothing: no library noise reaches the terminal or the log.
#include "filelist/cue_sheet.h"

#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {

// The sheet's album texts and each track, one line each, so a case reads as what it expects.
QStringList Summary(const CueSheet& sheet) {
    // A sheet with an error gives that text as its only line, so a case can expect either the
    // error or the full summary through the same list comparison.
    QStringList lines;
    if (!sheet.error.isEmpty())
        return {sheet.error};
    // All markers stay in place when a text is empty, so a sheet without album texts reads "album:
    // ||||/|".
    lines << QStringLiteral("album: %1|%2|%3|%4|%5/%6|%7")
                 .arg(sheet.title, sheet.performer, sheet.genre, sheet.date, sheet.discNumber,
                      sheet.discTotal, sheet.comment);
    // Each chained arg() fills the lowest marker left, so the calls must keep the order of the
    // format. The two index positions are joined by a dash: "-1-0" is an index00 of -1, meaning
    // the sheet gave none that counts, and an index01 of 0.
    for (const CueSheetTrack& track : sheet.tracks)
        lines << QStringLiteral("%1 %2 %3-%4 %5|%6|%7")
                     .arg(track.number)
                     .arg(track.file)
                     .arg(track.index00)
                     .arg(track.index01)
                     .arg(track.title, track.performer, track.genre);
    return lines;
}

// What the process writes to its error output while `parse` runs.
QByteArray ErrorOutputOf(const std::function<void()>& parse) {
    // Swaps the process's error descriptor itself for a temporary file, so output that a C library
    // writes directly is caught as well, then puts the old one back.
    QTemporaryFile capture;
    // Without a capture file `parse` does not run, and the text returned here is not empty, so the
    // caller's check for silence fails instead of passing unproven.
    if (!capture.open())
        return "cannot capture";
    // Text still buffered from before would otherwise be written into the capture and count as the
    // parser's.
    std::fflush(stderr);
    // Keeps the real error output open under a second descriptor, since dup2() closes the one it
    // replaces.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    parse();
    // Must come before the descriptor is put back, or buffered output of `parse` would go to the
    // real error output and be missed.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicated descriptor shares its file position with the capture, which therefore stands
    // behind the last byte written.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

// One data-driven test: each row pairs the bytes of a sheet with the summary expected of it, and
// every row also demands that parsing stays silent.
class TestCueSheet : public QObject {
    Q_OBJECT

private slots:
    void parsesAsPlayersDo_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QStringList>("expected");
        // The shortest track that parses, added to a sheet of album commands alone, because a
        // sheet without tracks is an error.
        const QByteArray track = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
        // The same command belongs to the album before the first TRACK and to the track after it:
        // the two REM GENRE lines end up in different places. The album's performer is not passed
        // down to the track.
        QTest::newRow("values without quotes are the rest of the line")
            << QByteArray(
                   "REM GENRE Field Recording\nREM DATE 1987\nPERFORMER The Band\nTITLE Live at Home\n"
                   "FILE a.wav WAVE\n  TRACK 01 AUDIO\n    TITLE First Light\n    REM GENRE Spoken Word\n"
                   "    INDEX 01 00:00:00\n")
            << QStringList{QStringLiteral("album: Live at Home|The Band|Field Recording|1987|/|"),
                           QStringLiteral("1 a.wav -1-0 First Light||Spoken Word")};
        QTest::newRow("quoted values keep their blanks and stop at the quote")
            << QByteArray("TITLE \"  Odd  \" trailing words\nREM GENRE \"Jazz\"\nREM DISCNUMBER 2\n"
                          "REM TOTALDISCS \"3\"\nREM COMMENT \"ExactAudioCopy v1.6\"\n") +
                   track
            << QStringList{QStringLiteral("album: Odd||Jazz||2/3|ExactAudioCopy v1.6"),
                           QStringLiteral("1 a.wav -1-0 ||")};
        // PREGAP and POSTGAP leave the positions alone: index00 stays -1 and index01 stays 0.
        QTest::newRow("commands of a ripper's own and CD data are passed over")
            << QByteArray("CATALOG 0000000000000\nRIPPER \"XLD PROFILE 2\"\nFILE \"a.wav\" WAVE\n"
                          "  TRACK 01 AUDIO\n    FLAGS DCP\n    ISRC USRC17607839\n    PREGAP 00:02:00\n"
                          "    INDEX 01 00:00:00\n    POSTGAP 00:01:00\n")
            << QStringList{QStringLiteral("album: ||||/|"), QStringLiteral("1 a.wav -1-0 ||")};
        // Positions count CD frames, 75 to the second: 01:02:03 is (1 * 60 + 2) * 75 + 3 = 4653.
        QTest::newRow("no line break at the end, Windows line ends, lower case")
            << QByteArray("file \"a.wav\" wave\r\n  track 01 audio\r\n    title \"One\"\r\n"
                          "    index 01 01:02:03")
            << QStringList{QStringLiteral("album: ||||/|"), QStringLiteral("1 a.wav -1-4653 One||")};
        // Gaps appended to the track before (EAC's default): track 2 starts in b.wav, and its pregap
        // stays at the end of a.wav, with track 1.
        QTest::newRow("a FILE between a track's pregap and its start")
            << QByteArray(
                   "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                   "    TITLE \"Two\"\n    INDEX 00 04:10:20\nFILE \"b.wav\" WAVE\n    INDEX 01 00:00:00\n"
                   "  TRACK 03 AUDIO\n    INDEX 01 03:00:00\n")
            << QStringList{QStringLiteral("album: ||||/|"), QStringLiteral("1 a.wav -1-0 ||"),
                           QStringLiteral("2 b.wav -1-0 Two||"), QStringLiteral("3 b.wav -1-13500 ||")};
        // 75 seconds is out of range, so index00 stays -1, and the huge minute count does not fit.
        // The last line holds the highest valid frame, 74, and still sets index01 after the
        // refused one.
        QTest::newRow("times that are no times are passed over")
            << QByteArray("FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 00 00:75:00\n"
                          "    INDEX 01 99999999999:00:00\n    INDEX 01 00:00:74\n")
            << QStringList{QStringLiteral("album: ||||/|"), QStringLiteral("1 a.wav -1-74 ||")};
        // Not an error: the file text stays empty, which leaves two blanks in a row in the
        // summary.
        QTest::newRow("a track before any FILE names none")
            << QByteArray("TRACK 01 AUDIO\n  INDEX 01 00:00:00\n")
            << QStringList{QStringLiteral("album: ||||/|"), QStringLiteral("1  -1-0 ||")};
        QTest::newRow("prose") << QByteArray("this is no cue sheet\n")
                               << QStringList{QStringLiteral("Cue Error: The cue sheet cannot be parsed")};
        QTest::newRow("no tracks") << QByteArray("TITLE \"Album\"\nFILE \"a.wav\" WAVE\n")
                                   << QStringList{QStringLiteral("Cue Error: The cue sheet names no tracks")};
        // The length is given because a plain literal would end at the NUL: 18 bytes of FILE line,
        // the NUL and 17 bytes of TRACK line make 36.
        QTest::newRow("a NUL byte") << QByteArray("FILE \"a.wav\" WAVE\n\0  TRACK 01 AUDIO\n", 36)
                                    << QStringList{
                                           QStringLiteral("Cue Error: The cue sheet cannot be parsed")};
    }
    void parsesAsPlayersDo() {
        QFETCH(QByteArray, sheet);
        QFETCH(QStringList, expected);
        CueSheet parsed;
        // The sheet leaves through the captured variable, as the helper returns only the error
        // output.
        const QByteArray noise = ErrorOutputOf([&] { parsed = ParseCueSheet(sheet); });
        QCOMPARE(Summary(parsed), expected);
        QCOMPARE(noise, QByteArray());
    }
};

// Runs without a GUI, so no display is needed. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestCueSheet)
#include "tst_cue_sheet.moc"
