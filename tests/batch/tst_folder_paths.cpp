// Destination folders and free names.
#include "batch/folder_paths.h"
#include "engine/pipeline/output_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// Works on a real file system. The tests that use m_dir share it for the whole class, so each
// keeps to names of its own in it (Out, Slash, plainfile, locked, dangling); those that need an
// empty folder make their own QTemporaryDir.
class TestFolderPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Leaves an empty file at the path. A failed QVERIFY returns from this helper alone: the test
    // is marked as failed, but its caller runs on.
    void touch(const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void createsEveryMissingLevel() {
        const QString target = m_dir.filePath(QStringLiteral("Out/A/B"));
        QVERIFY(CreateFolderPath(target));
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(CreateFolderPath(target));        // already there
        QVERIFY(CreateFolderPath(target + u'/')); // a trailing separator names the same folder
    }

    // On Linux a backslash is an ordinary character in a name. "absent" lists the folders that
    // would appear if it were taken for a separator or dropped.
    void backslashIsPartOfAName_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("one level") << QStringLiteral("Slash/a\\b")
                                   << QStringList{QStringLiteral("Slash/a\\b")}
                                   << QStringList{QStringLiteral("Slash/a"), QStringLiteral("Slash/b")};
        QTest::newRow("missing levels above")
            << QStringLiteral("Deep/x\\y/z\\w")
            << QStringList{QStringLiteral("Deep/x\\y"), QStringLiteral("Deep/x\\y/z\\w")}
            << QStringList{QStringLiteral("Deep/x"), QStringLiteral("Deep/x\\y/z")};
        QTest::newRow("at the end") << QStringLiteral("Tail/t\\") << QStringList{QStringLiteral("Tail/t\\")}
                                    << QStringList{QStringLiteral("Tail/t")};
        // The name is two backslashes. Splitting at them would leave just "Only", which is created
        // on the way in either case, so there is nothing to list as absent.
        QTest::newRow("only backslashes")
            << QStringLiteral("Only/\\\\") << QStringList{QStringLiteral("Only/\\\\")} << QStringList{};
    }
    void backslashIsPartOfAName() {
        QFETCH(QString, relative);
        QFETCH(QStringList, created);
        QFETCH(QStringList, absent);
        QVERIFY(CreateFolderPath(m_dir.filePath(relative)));
        for (const QString& folder : created)
            QVERIFY2(QFileInfo(m_dir.filePath(folder)).isDir(), qPrintable(folder));
        for (const QString& folder : absent)
            QVERIFY2(!QFileInfo::exists(m_dir.filePath(folder)), qPrintable(folder));
    }

    void longPathsAreCreated() {
        // Far past 260 units, with non-ASCII and blanks in the names.
        QString target = m_dir.path();
        // Each level adds 43 or 44 UTF-16 units, 694 over the 16 levels, while each single name
        // stays well below the 255-byte limit.
        for (int i = 0; i < 16; ++i)
            target += QStringLiteral("/Ordner nummer %1 – Ünïcödé ✓ abcdefghijklmn").arg(i);
        QVERIFY(target.size() > 600);
        QVERIFY(CreateFolderPath(target));
        QVERIFY(QFileInfo(target).isDir());
    }

    void failsWhenAFileIsInTheWay() {
        touch(m_dir.filePath(QStringLiteral("plainfile")));
        // The file stands two levels above the target, so the failure has to come up from a level
        // in between.
        QVERIFY(!CreateFolderPath(m_dir.filePath(QStringLiteral("plainfile/sub/deeper"))));
    }

    void failsInAReadOnlyFolder() {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const QString locked = m_dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        // Read and execute without write: the folder can be entered, but nothing can be created in
        // it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!CreateFolderPath(locked + QStringLiteral("/a/b")));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void uniqueNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first free is (2)")
            << QStringLiteral("song.mp3") << QStringList{QStringLiteral("song.mp3")}
            << QStringLiteral("song (2).mp3");
        QTest::newRow("(2) taken gives (3)")
            << QStringLiteral("song.wav")
            << QStringList{QStringLiteral("song.wav"), QStringLiteral("song (2).wav")}
            << QStringLiteral("song (3).wav");
        QTest::newRow("no dot appends the number")
            << QStringLiteral("song") << QStringList{QStringLiteral("song")} << QStringLiteral("song (2)");
        // The last dot of the path belongs to the folder here; putting the number before it would
        // give "my (2).folder/song".
        QTest::newRow("dot in the folder only")
            << QStringLiteral("my.folder/song") << QStringList{QStringLiteral("my.folder/song")}
            << QStringLiteral("my.folder/song (2)");
        // QString::arg() would replace the %1 and %2 of the name itself, so the name must not end
        // up in a format text.
        QTest::newRow("placeholders in the name stay")
            << QStringLiteral("%1 %2.ogg") << QStringList{QStringLiteral("%1 %2.ogg")}
            << QStringLiteral("%1 %2 (2).ogg");
    }
    void uniqueNames() {
        QFETCH(QString, name);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // A fresh folder for each row, or the files of an earlier row would count as taken.
        QTemporaryDir dir;
        for (const QString& file : existing) {
            QDir(dir.path()).mkpath(QFileInfo(dir.filePath(file)).path());
            touch(dir.filePath(file));
        }
        QCOMPARE(UniqueDestinationPath(dir.filePath(name)), dir.filePath(expected));
    }

    void danglingLinkCountsAsTaken() {
        const QString link = m_dir.filePath(QStringLiteral("dangling.wav"));
        // The link's target does not exist. A check that follows links would call the name free,
        // so the link itself has to be looked at.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), link));
        QVERIFY(PathIsTaken(link));
        QCOMPARE(UniqueDestinationPath(link), m_dir.filePath(QStringLiteral("dangling (2).wav")));
    }

    // A task whose encoder library creates its file by name gives its reserved name back just before;
    // two sources with the same base name ran into each other there in parallel batches.
    void aNameHandedToALibraryIsNotReservedMeanwhile() {
        QTemporaryDir dir;
        const QString wanted = dir.filePath(QStringLiteral("tagged.wma"));
        std::atomic<bool> done{false};
        // The rival keeps taking the same name and giving it up again. If it got in between the
        // release of the reservation and the creation of the file, the exclusive open below would
        // fail.
        std::thread other([&] {
            while (!done.load()) {
                // Copied anew in each round, because the reservation may change the path it is
                // given to another free name.
                QString path = wanted;
                const int fd = ReserveDestination(path);
                if (fd >= 0) {
                    ::close(fd);
                    QFile::remove(path);
                }
            }
        });
        int refused = 0;
        for (int i = 0; i < 3000; ++i) {
            TaskRun run;
            run.task.destinationPath = wanted;
            run.reservedOutput = ReserveDestination(run.task.destinationPath);
            // Read after the reservation, since the destination may have become a numbered name by
            // then.
            const QByteArray name = QFile::encodeName(run.task.destinationPath);
            const int created = CreateInPlaceOfReservation(
                run, [&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
            // Counted instead of checked here: a QVERIFY would return from the test while the
            // other thread still runs, and destroying a joinable std::thread ends the program.
            if (created < 0)
                ++refused;
            else
                ::close(created);
            ::unlink(name.constData());
        }
        // The rival is stopped and joined before the comparison for the same reason, as a failed
        // QCOMPARE returns at once.
        done.store(true);
        other.join();
        QCOMPARE(refused, 0);
    }
};

QTEST_GUILESS_MAIN(TestFolderPaths)
#include "tst_folder_paths.moc"
