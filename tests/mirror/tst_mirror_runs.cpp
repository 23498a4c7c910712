// The mirror's runs over a small library of real FLAC files: what each change in the library makes the
// next run do, checked with ffprobe, ffmpeg's packet hashes and opusinfo.
#include "tests/mirror/mirror_fixture.h"

using namespace mirrortest;

// Tests what a mirror run does after its library changes. A test builds small FLAC sources with
// the fixture's helpers, usually mirrors them once, changes something in the library or the
// mirror, then runs again. It checks the printed actions first and then the files themselves,
// through stamps, durations, tags and packet hashes. Stamps and hashes must be taken before the
// step they are compared across. Each test starts from resetFolders(), directly or through
// makeMirrored(), so none relies on what another left. Several end with one more run that must
// find everything up to date, which shows that the record was brought in line with the files.
class TestMirrorRuns : public MirrorFixture {
    Q_OBJECT

private:
    // Two albums of two tracks each, mirrored once.
    void makeMirrored() {
        resetFolders();
        MakeFlac(inLibrary(QStringLiteral("One/a.flac")), 440);
        MakeFlac(inLibrary(QStringLiteral("One/b.flac")), 550);
        // The last argument sets these two apart from the tracks in One; the 1.0 and the empty
        // braces only fill the places before it. Each of the four tracks has a different number as
        // its second argument, so no two sources are made alike.
        MakeFlac(inLibrary(QStringLiteral("Two/c.flac")), 660, 1.0, {}, QStringLiteral("Other"));
        MakeFlac(inLibrary(QStringLiteral("Two/d.flac")), 770, 1.0, {}, QStringLiteral("Other"));
        const Run first = mirrorRun();
        // A failing check here marks the test as failed but returns only from this helper, so the
        // calling test still runs its own lines.
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(Count(first.out, QStringLiteral("convert")), 4);
    }

    QStringList outputs() const {
        QStringList files = FilesBelow(mirror());
        // The paths are relative to the mirror's root, so this drops names that begin with a dot
        // at the root, such as the record. A hidden file inside an album folder, say "One/.x",
        // would stay in the list and fail the comparisons.
        files.removeIf([](const QString& file) { return file.startsWith(u'.'); });
        return files;
    }

private slots:
    void firstRunWritesEveryOutputAndTheRecord() {
        makeMirrored();
        QCOMPARE(outputs(), (QStringList{QStringLiteral("One/a.opus"), QStringLiteral("One/b.opus"),
                                         QStringLiteral("Two/c.opus"), QStringLiteral("Two/d.opus")}));
        for (const QString& output : outputs()) {
            // Opus is not compared to the sample: 0.98 s passes for a source of one second, 0.96 s
            // does not.
            QVERIFY2(std::abs(Duration(inMirror(output)) - 1.0) < 0.03, qPrintable(output));
            QCOMPARE(OpusComment(inMirror(output), QStringLiteral("ARTIST")), QStringLiteral("Artist"));
        }
        // Looked up directly, because outputs() leaves out names with a leading dot.
        QVERIFY(QFileInfo::exists(inMirror(QStringLiteral(".sonavert-mirror.db"))));
        // No temporary name is left behind.
        QVERIFY(!FilesBelow(mirror()).join(u' ').contains(QStringLiteral("sonavert-part")));
    }

    // Nothing written and no source opened: a source whose bytes are garbage but whose size and time
    // are as recorded still counts as up to date, which only a run that never opens it can say.
    void unchangedRunWritesAndOpensNothing() {
        makeMirrored();
        QMap<QString, Stamp> before;
        for (const QString& file : FilesBelow(mirror()))
            before.insert(file, StampOf(inMirror(file)));
        const QString source = inLibrary(QStringLiteral("One/a.flac"));
        const Stamp sourceStamp = StampOf(source);
        {
            // ReadWrite does not truncate, so writing as many bytes as the file had replaces the
            // content and keeps the size. The block closes the file before touch runs; a buffered
            // write flushed later would set a new modification time again.
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(int(sourceStamp.size), 'x'));
        }
        // touch takes "@seconds.fraction". The fraction is padded to nine digits: 12345678 ns must
        // become ".012345678", since ".12345678" would mean ten times as much.
        const QString time = QStringLiteral("@%1.%2")
                                 .arg(sourceStamp.nanoseconds / 1000000000)
                                 .arg(sourceStamp.nanoseconds % 1000000000, 9, 10, QLatin1Char('0'));
        // touch prints nothing when it succeeds, so an empty result is fine here and only a null
        // one counts as failure.
        QVERIFY(!Tool(QStringLiteral("touch"), {QStringLiteral("-d"), time, source}).isNull());
        // Checks the setup itself: if the time were not restored to the nanosecond, the run would
        // rightly see a changed source and the test would prove nothing.
        QCOMPARE(StampOf(source).nanoseconds, sourceStamp.nanoseconds);

        const Run again = mirrorRun();
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("up to date")), 4);
        QCOMPARE(Count(again.out, QStringLiteral("convert")), 0);
        QVERIFY2(!again.out.contains(QStringLiteral("Start a new converting task")), qPrintable(again.out));
        // The map was filled from every file below the mirror, hidden ones included, so the record
        // must not have been rewritten either.
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY2(StampOf(inMirror(it.key())) == it.value(), qPrintable(it.key()));
        // QMap hands out its keys sorted, so this relies on FilesBelow() listing in the same
        // order. It catches added files, which the loop above would miss.
        QCOMPARE(FilesBelow(mirror()), before.keys());
    }

    void tagEditRetagsWithoutEncoding() {
        makeMirrored();
        const QString output = inMirror(QStringLiteral("One/a.opus"));
        const QString packets = AudioPackets(output);
        // Two empty hashes would compare equal below and hide a failure to read the packets.
        QVERIFY(!packets.isEmpty());
        SetTags(inLibrary(QStringLiteral("One/a.flac")),
                {QStringLiteral("TITLE=New Title"), QStringLiteral("GENRE=Jazz")});

        const Run again = mirrorRun();
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("retag")), 1);
        QCOMPARE(Count(again.out, QStringLiteral("convert")), 0);
        QCOMPARE(Count(again.out, QStringLiteral("up to date")), 3);
        QCOMPARE(OpusComment(output, QStringLiteral("TITLE")), QStringLiteral("New Title"));
        QCOMPARE(OpusComment(output, QStringLiteral("GENRE")), QStringLiteral("Jazz"));
        // Equal packets show that the audio was carried over as it was and only the tags around it
        // are new.
        QCOMPARE(AudioPackets(output), packets);
        // And it is recorded: the next run has nothing to do.
        QCOMPARE(Count(mirrorRun().out, QStringLiteral("up to date")), 4);
    }

    void replacedAudioReplacesTheOutputUnderItsName() {
        makeMirrored();
        const QString output = inMirror(QStringLiteral("One/b.opus"));
        const QString packets = AudioPackets(output);
        // Same path, other audio, and half a second longer, so the new output can be told from the
        // old one by its length as well as by its packets.
        MakeFlac(inLibrary(QStringLiteral("One/b.flac")), 1200, 1.5);

        const Run again = mirrorRun();
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains(QStringLiteral("convert (audio changed)")), qPrintable(again.out));
        QCOMPARE(Count(again.out, QStringLiteral("convert")), 1);
        QVERIFY(std::abs(Duration(output) - 1.5) < 0.03);
        QVERIFY(AudioPackets(output) != packets);
        QCOMPARE(outputs().size(), 4); // no "b (2).opus"
    }

    void movedSourceMovesItsOutput() {
        makeMirrored();
        const QString from = inMirror(QStringLiteral("One/a.opus"));
        // Taken now, because the next run takes this name away.
        const Stamp before = StampOf(from);
        // QFile::rename does not create folders, so the target's folder has to exist first.
        QDir().mkpath(inLibrary(QStringLiteral("Three")));
        QVERIFY(QFile::rename(inLibrary(QStringLiteral("One/a.flac")),
                              inLibrary(QStringLiteral("Three/moved.flac"))));

        const Run again = mirrorRun();
        QCOMPARE(again.exitCode, 0);
        // Treating the rename as two separate changes would show up as one remove and one convert
        // instead.
        QCOMPARE(Count(again.out, QStringLiteral("move")), 1);
        QCOMPARE(Count(again.out, QStringLiteral("convert")), 0);
        QCOMPARE(Count(again.out, QStringLiteral("remove")), 0);
        const QString to = inMirror(QStringLiteral("Three/moved.opus"));
        QVERIFY(!QFileInfo::exists(from));
        // The same file, renamed: not encoded again.
        QCOMPARE(StampOf(to).inode, before.inode);
        QCOMPARE(StampOf(to).size, before.size);
        QCOMPARE(Count(mirrorRun().out, QStringLiteral("up to date")), 4);
    }

    // Qt Test runs the test of the same name once for each row, with the row's value read by
    // QFETCH.
    void removedSourceSendsItsOutputToTheTrash_data() {
        QTest::addColumn<bool>("deleteRemoved");
        QTest::newRow("trash") << false;
        QTest::newRow("--delete-removed") << true;
    }
    void removedSourceSendsItsOutputToTheTrash() {
        QFETCH(bool, deleteRemoved);
        makeMirrored();
        // Both tracks of the album go, so that the folder Two is left empty and its own removal
        // can be checked.
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("Two/c.flac"))));
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("Two/d.flac"))));
        const Run again =
            mirrorRun(deleteRemoved ? QStringList{QStringLiteral("--delete-removed")} : QStringList{});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("remove")), 2);
        QVERIFY(!QFileInfo::exists(inMirror(QStringLiteral("Two/c.opus"))));
        // The folder the mirror made for them goes too, once empty.
        QVERIFY(!QFileInfo::exists(inMirror(QStringLiteral("Two"))));
        // The trash keeps the files under "files" and a description of each under "info", as the
        // freedesktop.org layout has it. entryList() sorts by name, hence c before d below.
        const QStringList trashed = QDir(trash() + QStringLiteral("/files")).entryList(QDir::Files);
        if (deleteRemoved) {
            // This needs the trash to start empty for each row, since the "trash" row runs first
            // and puts two files there.
            QVERIFY(trashed.isEmpty());
        } else {
            QCOMPARE(trashed, (QStringList{QStringLiteral("c.opus"), QStringLiteral("d.opus")}));
            QVERIFY(std::abs(Duration(trash() + QStringLiteral("/files/c.opus")) - 1.0) < 0.03);
            QVERIFY(QFileInfo::exists(trash() + QStringLiteral("/info/c.opus.trashinfo")));
        }
    }

    // An output the user changed is theirs: neither a changed source nor a removal touches it.
    void editedOutputIsAConflictAndLeftAlone() {
        makeMirrored();
        const QString output = inMirror(QStringLiteral("One/a.opus"));
        {
            QFile file(output);
            QVERIFY(file.open(QIODevice::Append));
            file.write("user's bytes");
        }
        // Taken after the block has closed the file, so the appended bytes are on disk and part of
        // the stamp.
        const Stamp edited = StampOf(output);
        // The source changes too, which would normally mean a convert; the conflict has to win
        // over it.
        MakeFlac(inLibrary(QStringLiteral("One/a.flac")), 880);

        Run again = mirrorRun();
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("conflict")), 1);
        QVERIFY(again.out.contains(QStringLiteral("conflict (output changed since the mirror wrote it")) ||
                again.err.contains(QStringLiteral("conflict (output changed since the mirror wrote it")));
        QCOMPARE(StampOf(output), edited);

        // With the source gone the run would normally remove the output. A second conflict also
        // shows that the first one did not make the record accept the edited file as its own.
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("One/a.flac"))));
        again = mirrorRun();
        QCOMPARE(Count(again.out, QStringLiteral("conflict")), 1);
        QCOMPARE(StampOf(output), edited);
    }

    // Files the record does not know are never touched, even where a new output would go.
    void strangersFilesAreUntouched() {
        makeMirrored();
        // This is the very name that One/e.flac, added below, would get, so the run has to pick "e
        // (2).opus" instead.
        QFile stranger(inMirror(QStringLiteral("One/e.opus")));
        QVERIFY(stranger.open(QIODevice::WriteOnly));
        stranger.write("not audio, and not the mirror's");
        stranger.close();
        QFile notes(inMirror(QStringLiteral("Two/notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("mine");
        notes.close();
        const Stamp strangerStamp = StampOf(stranger.fileName());
        MakeFlac(inLibrary(QStringLiteral("One/e.flac")), 990);
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("Two/c.flac"))));
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("Two/d.flac"))));

        const Run again = mirrorRun();
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(StampOf(stranger.fileName()), strangerStamp);
        QVERIFY(std::abs(Duration(inMirror(QStringLiteral("One/e (2).opus"))) - 1.0) < 0.03);
        // The folder holds the user's file: it stays.
        QVERIFY(QFileInfo::exists(notes.fileName()));
        // Three are a, b and e, as c and d are gone. The output of e is found again under its
        // numbered name and not written once more.
        QCOMPARE(Count(mirrorRun().out, QStringLiteral("up to date")), 3);
    }

    // A name made from the tags follows them: the output is renamed and retagged, not encoded again.
    void namesFromTagsFollowARetag() {
        resetFolders();
        MakeFlac(inLibrary(QStringLiteral("A/x.flac")), 440, 1.0, QStringLiteral("Old Title"));
        // Both runs get the same pattern. The output's path then comes from the tags alone:
        // A/x.flac becomes "Artist/Old Title.opus".
        const QStringList tags{QStringLiteral("--pattern"), QStringLiteral("{artist}/{title}")};
        QCOMPARE(mirrorRun(tags).exitCode, 0);
        const QString before = inMirror(QStringLiteral("Artist/Old Title.opus"));
        const QString packets = AudioPackets(before);
        QVERIFY(!packets.isEmpty());
        SetTags(inLibrary(QStringLiteral("A/x.flac")), {QStringLiteral("TITLE=New Title")});

        const Run again = mirrorRun(tags);
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(Count(again.out, QStringLiteral("retag")), 1);
        const QString after = inMirror(QStringLiteral("Artist/New Title.opus"));
        QVERIFY(!QFileInfo::exists(before));
        QCOMPARE(AudioPackets(after), packets);
        QCOMPARE(OpusComment(after, QStringLiteral("TITLE")), QStringLiteral("New Title"));
    }

    // A source that cannot be read fails alone: the others are mirrored, and the run says so.
    void unreadableSourceFailsAndTheRestGoOn() {
        resetFolders();
        MakeFlac(inLibrary(QStringLiteral("A/good.flac")), 440);
        QDir().mkpath(inLibrary(QStringLiteral("A")));
        QFile bad(inLibrary(QStringLiteral("A/bad.flac")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not audio at all");
        bad.close();
        const Run first = mirrorRun();
        // One failed source is enough for exit code 1, even though the other was converted; a
        // conflict, by contrast, leaves it at 0.
        QCOMPARE(first.exitCode, 1);
        // Both streams are joined, so the counts hold whichever of them a line is printed to.
        QCOMPARE(Count(first.out + first.err, QStringLiteral("failed")), 1);
        QCOMPARE(Count(first.out + first.err, QStringLiteral("convert")), 1);
        QVERIFY(std::abs(Duration(inMirror(QStringLiteral("A/good.opus"))) - 1.0) < 0.03);
        QVERIFY(!QFileInfo::exists(inMirror(QStringLiteral("A/bad.opus"))));
    }

    // Each kind of action with its reason, and nothing written.
    void dryRunListsEveryActionAndWritesNothing() {
        makeMirrored();
        // From here each source gets a change of its own: a is retagged, b gets new audio, c is
        // renamed, d is deleted and f is new.
        SetTags(inLibrary(QStringLiteral("One/a.flac")), {QStringLiteral("TITLE=Changed")});
        MakeFlac(inLibrary(QStringLiteral("One/b.flac")), 1300);
        QVERIFY(
            QFile::rename(inLibrary(QStringLiteral("Two/c.flac")), inLibrary(QStringLiteral("Two/c2.flac"))));
        QVERIFY(QFile::remove(inLibrary(QStringLiteral("Two/d.flac"))));
        MakeFlac(inLibrary(QStringLiteral("Two/f.flac")), 330);
        QMap<QString, Stamp> before;
        for (const QString& file : FilesBelow(mirror()))
            before.insert(file, StampOf(inMirror(file)));

        const Run dry = mirrorRun({QStringLiteral("--dry-run")});
        QCOMPARE(dry.exitCode, 0);
        for (const char* line : {"retag (tags changed): ", "convert (audio changed): ",
                                 "move (source moved): ", "remove (source gone): ", "convert (new): "})
            QVERIFY2(dry.out.contains(QLatin1String(line)), line);
        QVERIFY(dry.out.contains(QStringLiteral("Mirror preview of ")));
        // Two converts are b, whose audio changed, and f, which is new. With one retag, one move
        // and one remove, that accounts for all five sources touched above.
        QCOMPARE(Count(dry.out, QStringLiteral("convert")), 2);
        QCOMPARE(Count(dry.out, QStringLiteral("retag")), 1);
        QCOMPARE(Count(dry.out, QStringLiteral("move")), 1);
        QCOMPARE(Count(dry.out, QStringLiteral("remove")), 1);
        // The record is among these files, so a dry run may not update it either.
        for (auto it = before.begin(); it != before.end(); ++it)
            QVERIFY2(StampOf(inMirror(it.key())) == it.value(), qPrintable(it.key()));
        QCOMPARE(FilesBelow(mirror()), before.keys());

        // Settings that differ from those that made the outputs convert everything again.
        const Run other = run({QStringLiteral("--mirror"), QStringLiteral("--format"), QStringLiteral("opus"),
                               QStringLiteral("--bitrate"), QStringLiteral("64"), QStringLiteral("--dry-run"),
                               QStringLiteral("--out"), mirror(), library()});
        // The dry run before recorded nothing, so the outputs still count as made with the first
        // run's settings, and the bitrate given here differs from those.
        QVERIFY2(other.out.contains(QStringLiteral("convert (settings changed): ")), qPrintable(other.out));
    }
};

// Needs no display, as it sets up a QCoreApplication only. The .moc file is included below because
// the Q_OBJECT class is defined in a .cpp file, not in a header.
QTEST_GUILESS_MAIN(TestMirrorRuns)
#include "tst_mirror_runs.moc"
