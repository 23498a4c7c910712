// What keeps a mirror safe: a missing root is refused, a folder that is not a mirror yet is taken in
// only when asked, a damaged record is moved aside and rebuilt, a cancelled run leaves no cut-off file
// under an output's name, and album gains stay equal across an album when one track changes.
#include "tests/mirror/mirror_fixture.h"

#include <csignal>
#include <unistd.h>

using namespace mirrortest;

class TestMirrorSafety : public MirrorFixture {
    Q_OBJECT

private:
    void makeLibrary(int tracks = 3, double seconds = 1.0) {
        resetFolders();
        for (int track = 1; track <= tracks; ++track)
            MakeFlac(inLibrary(QStringLiteral("Album/t%1.flac").arg(track)), 300 + 110 * track, seconds);
    }

private slots:
    void missingRootIsRefusedUnlessCreated() {
        makeLibrary(1);
        QVERIFY(QDir(mirror()).removeRecursively());
        const Run refused = mirrorRun();
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("does not exist (is its device mounted?)")),
                 qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(mirror()));
        // A dry run does not make it either.
        QCOMPARE(mirrorRun({QStringLiteral("--dry-run"), QStringLiteral("--create")}).exitCode, 1);
        QVERIFY(!QFileInfo::exists(mirror()));

        const Run created = mirrorRun({QStringLiteral("--create")});
        QCOMPARE(created.exitCode, 0);
        QVERIFY(QFileInfo::exists(inMirror(QStringLiteral("Album/t1.opus"))));
    }

    // A fresh device's root holds its trash and the file system's own folder: no one's music.
    void freshDeviceRootNeedsNoAdopt() {
        makeLibrary(1);
        QVERIFY(QDir().mkpath(inMirror(QStringLiteral("lost+found"))));
        QVERIFY(QDir().mkpath(inMirror(QStringLiteral(".Trash-%1").arg(::getuid()))));
        const Run first = mirrorRun();
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(Count(first.out, QStringLiteral("convert")), 1);
        QVERIFY(QFileInfo(inMirror(QStringLiteral("lost+found"))).isDir());
    }

    void folderWithoutRecordNeedsAdopt() {
        makeLibrary(2);
        // An earlier conversion of one track, and a file of the user's.
        QCOMPARE(run({QStringLiteral("--format"), QStringLiteral("opus"), QStringLiteral("--layout"),
                      QStringLiteral("tree"), QStringLiteral("--recursive"), QStringLiteral("--out"),
                      mirror(), inLibrary(QStringLiteral("Album/t1.flac"))})
                     .exitCode,
                 0);
        QVERIFY(QDir().mkpath(inMirror(QStringLiteral("Album"))));
        QVERIFY(
            QFile::rename(inMirror(QStringLiteral("t1.opus")), inMirror(QStringLiteral("Album/t1.opus"))));
        QFile mine(inMirror(QStringLiteral("mine.txt")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.close();
        const Stamp adopted = StampOf(inMirror(QStringLiteral("Album/t1.opus")));

        const Run refused = mirrorRun();
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("--adopt")), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(inMirror(QStringLiteral(".sonavert-mirror.db"))));

        const Run adopting = mirrorRun({QStringLiteral("--adopt")});
        QCOMPARE(adopting.exitCode, 0);
        QVERIFY(adopting.out.contains(QStringLiteral("Adopted 1 outputs")));
        QCOMPARE(Count(adopting.out, QStringLiteral("convert")), 1);
        QCOMPARE(Count(adopting.out, QStringLiteral("up to date")), 1);
        QCOMPARE(StampOf(inMirror(QStringLiteral("Album/t1.opus"))), adopted);
        QVERIFY(QFileInfo::exists(mine.fileName()));
    }

    void damagedRecordIsMovedAsideAndRebuilt() {
        makeLibrary(2);
        QCOMPARE(mirrorRun().exitCode, 0);
        const Stamp output = StampOf(inMirror(QStringLiteral("Album/t1.opus")));
        {
            QFile record(inMirror(QStringLiteral(".sonavert-mirror.db")));
            QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
            record.write(QByteArray(4096, '\x5a'));
        }
        const Run rebuilt = mirrorRun();
        QCOMPARE(rebuilt.exitCode, 0);
        QVERIFY2(rebuilt.err.contains(QStringLiteral("record was damaged")), qPrintable(rebuilt.err));
        QCOMPARE(Count(rebuilt.out, QStringLiteral("up to date")), 2);
        QCOMPARE(Count(rebuilt.out, QStringLiteral("convert")), 0);
        QCOMPARE(StampOf(inMirror(QStringLiteral("Album/t1.opus"))), output);
        const QStringList aside = QDir(mirror()).entryList({QStringLiteral(".sonavert-mirror.db.damaged-*")},
                                                           QDir::Files | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        // The new record is whole: sqlite3 itself finds it so.
        QCOMPARE(Tool(QStringLiteral("sqlite3"),
                      {inMirror(QStringLiteral(".sonavert-mirror.db")),
                       QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM outputs;")})
                     .split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("ok"), QStringLiteral("2")}));
    }

    // Ctrl-C, or a crash, in the middle: whatever carries an output's name is complete; the rerun
    // removes what the crash left under a temporary name, finishes the rest and leaves no temporary file.
    void cancelledRunLeavesNoCutOffOutput_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("crash") << int(SIGKILL);
    }
    void cancelledRunLeavesNoCutOffOutput() {
        QFETCH(int, signal);
        makeLibrary(4, 40.0);
        QProcess process;
        process.setProcessEnvironment(environment());
        QStringList arguments = mirrorArguments();
        arguments[arguments.indexOf(QStringLiteral("2"))] = QStringLiteral("1");
        process.start(QStringLiteral(SONAVERT_CLI), arguments);
        QVERIFY(process.waitForStarted());
        QString out;
        // The second file has started: the first is complete, the second is not.
        while (out.count(QStringLiteral("Start a new converting task")) < 2 &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            out += QString::fromLocal8Bit(process.readAllStandardOutput());
        }
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(60000));
        if (signal == SIGINT)
            QCOMPARE(process.exitCode(), 130);
        else
            QVERIFY(!FilesBelow(mirror()).filter(QStringLiteral(".sonavert-part-")).isEmpty());
        for (const QString& file : FilesBelow(mirror())) {
            if (file.endsWith(QStringLiteral(".opus")) && !QFileInfo(file).fileName().startsWith(u'.'))
                QVERIFY2(std::abs(Duration(inMirror(file)) - 40.0) < 0.05, qPrintable(file));
        }
        QVERIFY(FilesBelow(mirror()).filter(QStringLiteral("t4.opus")).isEmpty());

        const Run rerun = mirrorRun();
        QCOMPARE(rerun.exitCode, 0);
        QCOMPARE(rerun.out.contains(QStringLiteral("left incomplete by an earlier run")), signal == SIGKILL);
        QStringList files = FilesBelow(mirror());
        files.removeIf(
            [](const QString& file) { return file.startsWith(QStringLiteral(".sonavert-mirror.db")); });
        QCOMPARE(files, (QStringList{QStringLiteral("Album/t1.opus"), QStringLiteral("Album/t2.opus"),
                                     QStringLiteral("Album/t3.opus"), QStringLiteral("Album/t4.opus")}));
        for (const QString& file : files)
            QVERIFY2(std::abs(Duration(inMirror(file)) - 40.0) < 0.05, qPrintable(file));
    }

    // One track made louder: every file of the album gets the album's new gain, the others without
    // being converted again.
    void albumGainStaysEqualAcrossTheAlbum() {
        makeLibrary(3, 2.0);
        const QStringList gain{QStringLiteral("--replaygain"), QStringLiteral("album")};
        QCOMPARE(mirrorRun(gain).exitCode, 0);
        const auto albumGains = [this] {
            QStringList gains;
            for (int track = 1; track <= 3; ++track)
                gains.append(OpusComment(inMirror(QStringLiteral("Album/t%1.opus").arg(track)),
                                         QStringLiteral("R128_ALBUM_GAIN")));
            return gains;
        };
        const QStringList before = albumGains();
        QVERIFY(!before[0].isEmpty());
        QCOMPARE(before[1], before[0]);
        QCOMPARE(before[2], before[0]);
        const QString unchangedPackets = AudioPackets(inMirror(QStringLiteral("Album/t1.opus")));

        MakeFlac(inLibrary(QStringLiteral("Album/t3.flac")), 640, 2.0, QStringLiteral("t3"),
                 QStringLiteral("Album"), -1);
        const Run again = mirrorRun(gain);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("convert")), 1);
        const QStringList after = albumGains();
        QVERIFY2(after[0] != before[0], qPrintable(after.join(u' ')));
        QCOMPARE(after[1], after[0]);
        QCOMPARE(after[2], after[0]);
        QCOMPARE(AudioPackets(inMirror(QStringLiteral("Album/t1.opus"))), unchangedPackets);
        // Louder by 5 dB on one track of three: the album's gain drops by about 3 dB.
        const double drop = (before[0].toDouble() - after[0].toDouble()) / 256.0;
        QVERIFY2(drop > 2.0 && drop < 4.5, qPrintable(QString::number(drop)));
        QCOMPARE(Count(mirrorRun(gain).out, QStringLiteral("up to date")), 3);
    }

    // Normalised by album, every file of an album is scaled alike: a track made louder converts the
    // others again with it, and each output keeps its source's level against the others.
    void normalisedAlbumIsConvertedTogether() {
        resetFolders();
        for (int track = 1; track <= 3; ++track)
            MakeFlac(inLibrary(QStringLiteral("Album/t%1.flac").arg(track)), 300 + 110 * track, 2.0,
                     QStringLiteral("t%1").arg(track), QStringLiteral("Album"), -20.0 + 3 * track);
        const QStringList normalise{QStringLiteral("--format"), QStringLiteral("flac"),
                                    QStringLiteral("--normalize"), QStringLiteral("album")};
        const auto mirrorFlac = [&] {
            return run(QStringList{QStringLiteral("--mirror"), QStringLiteral("--out"), mirror()} +
                       normalise + QStringList{library()});
        };
        QCOMPARE(mirrorFlac().exitCode, 0);
        MakeFlac(inLibrary(QStringLiteral("Album/t3.flac")), 630, 2.0, QStringLiteral("t3"),
                 QStringLiteral("Album"), -4);
        const Run again = mirrorFlac();
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("convert")), 3);
        QCOMPARE(again.out.count(QStringLiteral("convert (its album's gain changed): ")), 2);
        // One gain for all: each output's peak over its source's is the same factor.
        const auto peak = [](const QString& file) {
            QProcess sox;
            sox.start(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("stat")});
            sox.waitForFinished();
            const QString text = QString::fromUtf8(sox.readAllStandardError());
            const QRegularExpression maximum(QStringLiteral("Maximum amplitude:\\s+([0-9.]+)"));
            return maximum.match(text).captured(1).toDouble();
        };
        QList<double> factors;
        for (int track = 1; track <= 3; ++track)
            factors << peak(inMirror(QStringLiteral("Album/t%1.flac").arg(track))) /
                           peak(inLibrary(QStringLiteral("Album/t%1.flac").arg(track)));
        QVERIFY2(std::abs(factors[1] - factors[0]) < 0.01 && std::abs(factors[2] - factors[0]) < 0.01,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(factors[0]).arg(factors[1]).arg(factors[2])));
        QVERIFY2(factors[0] < 0.99, "the album was not brought down");
    }
};

QTEST_GUILESS_MAIN(TestMirrorSafety)
#include "tst_mirror_safety.moc"
