// Adding files without the list: formats by extension, the filter, the file-system cells and the walk.
#include "engine/audio_format.h"
#include "filelist/file_entries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates an empty file along with the folders above it; a file already there is emptied. Failure
// ends the program, since a QVERIFY in a free function would only return from that function and
// let the test go on.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

// Creates a file or folder under a name that no QString can spell.
void TouchNative(const QByteArray& path, bool folder = false) {
    // The bytes go straight to the system calls, as a detour through QString would change them.
    // The parent folder must exist already, and a name already taken is a failure, so folders have
    // to be made before their files.
    const int made = folder ? ::mkdir(path.constData(), 0755)
                            : ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0)
        qFatal("cannot create %s", path.constData());
    // Only open() returned a descriptor. The 0 of a successful mkdir() is none, and closing it
    // would close standard input.
    if (!folder)
        ::close(made);
}

} // namespace

// Works on real files in temporary folders that are removed when each test ends. The names range
// from plain ones to bytes that are not UTF-8, because the walk, the cells and the escaping must
// agree on them.
class TestFileEntries : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a name, the format expected (0 for a file that is none of the four) and the
    // text for the type column, which is filled even when the format is 0.
    void formatOfExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typeText");

        QTest::newRow("mixed case") << QStringLiteral("song.Mp3") << int(AudioFormat::Mp3)
                                    << QStringLiteral("MP3");
        QTest::newRow("last dot wins")
            << QStringLiteral("archive.tar.ogg") << int(AudioFormat::Ogg) << QStringLiteral("OGG");
        QTest::newRow("upper case") << QStringLiteral("A.WAV") << int(AudioFormat::Wav)
                                    << QStringLiteral("WAV");
        QTest::newRow("wma") << QStringLiteral("x.wma") << int(AudioFormat::Wma) << QStringLiteral("WMA");
        // Without a dot the whole name serves as the type text.
        QTest::newRow("no dot") << QStringLiteral("README") << 0 << QStringLiteral("README");
        QTest::newRow("leading dot only")
            << QStringLiteral(".mp3") << int(AudioFormat::Mp3) << QStringLiteral("MP3");
        QTest::newRow("other") << QStringLiteral("cover.jpg") << 0 << QStringLiteral("JPG");
    }

    void formatOfExtension() {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QString, typeText);
        QCOMPARE(FormatOfExtension(name), format);
        QCOMPARE(ExtensionText(name), typeText);
    }

    // The filter is a bit mask: 1 is WAV, 2 MP3, 4 WMA and 8 OGG, so 15 takes all four. The order
    // of the result counts too, as ScanFolder groups its files by it.
    void filterExtensions() {
        QCOMPARE(FilterExtensions(15), (QStringList{QStringLiteral("WAV"), QStringLiteral("MP3"),
                                                    QStringLiteral("WMA"), QStringLiteral("OGG")}));
        QCOMPARE(FilterExtensions(1 | 8), (QStringList{QStringLiteral("WAV"), QStringLiteral("OGG")}));
        QVERIFY(FilterExtensions(0).isEmpty());
    }

    void fileCells() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub dir/Ünïcode .Song.MP3"));
        Touch(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Divided by 1048576 this is exactly 1.5, which a double holds without rounding, so the
        // size can be compared directly further down.
        file.write(QByteArray(1572864, 'x')); // 1.5 MiB
        file.close();
        // A leap day with one-digit month, minute and second, so the expected text also proves the
        // padding with zeros.
        const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 5, 9));
        // Opened again for the time stamp because a later write would replace it with the present.
        // ReadWrite keeps the content, where WriteOnly would cut the file to nothing.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();

        MediaRow row;
        // The QFileInfo is made only now, when size and time are final.
        FillFileCells(row.entry, row, QFileInfo(path));
        QCOMPARE(row.cells[ColumnName], QStringLiteral("Ünïcode .Song.MP3"));
        QCOMPARE(row.cells[ColumnPath], dir.filePath(QStringLiteral("sub dir")) + u'/');
        // The path cell ends in a slash, so path and name joined give the full path again.
        QCOMPARE(row.cells[ColumnPath] + row.cells[ColumnName], path);
        QCOMPARE(row.cells[ColumnType], QStringLiteral("MP3"));
        QCOMPARE(row.entry.format, uint8_t(AudioFormat::Mp3));
        QCOMPARE(row.entry.sizeMB, 1.5);
        QCOMPARE(row.cells[ColumnSize], QStringLiteral("1.50"));
        QCOMPARE(row.cells[ColumnLastModified], QStringLiteral("2024/02/29 23:05:09"));
    }

    // A folder's files arrive grouped by extension in filter order, upper-case extensions included,
    // hidden files too; subfolders follow depth-first; a link to a folder is not followed.
    void scanFolder() {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("music"));
        // Includes a folder whose own name ends in .mp3: it must be entered as a folder and not
        // reported as a file.
        for (const char* name : {"b.mp3", "a.WAV", "c.ogg", ".hidden.mp3", "notes.txt", "d.wma", "sub/e.mp3",
                                 "sub/deeper/f.wav", "x.mp3/inside.ogg"})
            Touch(root + u'/' + QString::fromUtf8(name));
        // Points back to the root, so a walk that followed it would meet the same files again.
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));
        // A pipe with a matching extension. It is missing from the lists expected below, as only
        // regular files count.
        QVERIFY(mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.mp3")).constData(), 0600) == 0);

        // Collects the paths relative to the root in the order the walk reports them. The last
        // callback tells the walk whether to go on; here it never stops it.
        const auto scan = [&](bool subfolders, int filter) {
            QStringList found;
            ScanFolder(
                root, subfolders, FilterExtensions(filter),
                [&](const FoundFile& file) {
                    found.append(QDir(root).relativeFilePath(file.file.filePath()));
                },
                [] { return true; });
            return found;
        };
        QCOMPARE(scan(false, 1 | 2), (QStringList{QStringLiteral("a.WAV"), QStringLiteral(".hidden.mp3"),
                                                  QStringLiteral("b.mp3")}));
        // The grouping starts afresh in each folder: sub/e.mp3 comes before sub/deeper/f.wav,
        // since a folder's own files precede those of its subfolders, although WAV stands before
        // MP3 in the filter.
        QCOMPARE(scan(true, 15),
                 (QStringList{QStringLiteral("a.WAV"), QStringLiteral(".hidden.mp3"), QStringLiteral("b.mp3"),
                              QStringLiteral("d.wma"), QStringLiteral("c.ogg"), QStringLiteral("sub/e.mp3"),
                              QStringLiteral("sub/deeper/f.wav"), QStringLiteral("x.mp3/inside.ogg")}));
        // An empty filter matches nothing, rather than everything.
        QVERIFY(scan(true, 0).isEmpty());

        // The callback answers false once two files have been reported, and the walk must stop
        // there although eight match.
        int calls = 0;
        ScanFolder(
            root, true, FilterExtensions(15), [&](const FoundFile&) { ++calls; }, [&] { return calls < 2; });
        QCOMPARE(calls, 2);
    }

    // Valid UTF-8 shows as its characters; every byte outside it as "\xHH", upper-case hex. What is
    // valid here is exactly what survives Qt's decoding and encoding of a file name.
    void escapedNames_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::newRow("latin-1 byte") << QByteArray("a\xff.wav") << QStringLiteral("a\\xFF.wav") << false;
        QTest::newRow("latin-1 word")
            << QByteArray("Caf\xe9 d\xe9j\xe0.mp3") << QStringLiteral("Caf\\xE9 d\\xE9j\\xE0.mp3") << false;
        // The literal is split because a hex escape takes every hex digit that follows: the "c" of
        // "code" would become part of \xaf.
        QTest::newRow("valid umlaut and emoji") << QByteArray("\xc3\x9cn\xc3\xaf"
                                                              "code \xf0\x9f\x8e\xb5.ogg")
                                                << QStringLiteral("Ünïcode 🎵.ogg") << true;
        QTest::newRow("valid next to invalid")
            << QByteArray("\xc3\xa9\xe9.wav") << QStringLiteral("é\\xE9.wav") << false;
        // C0 AF spells the slash, 2F, in two bytes where one is enough, which UTF-8 forbids. Each
        // of the two bytes is escaped by itself.
        QTest::newRow("overlong slash")
            << QByteArray("x\xc0\xaf.wav") << QStringLiteral("x\\xC0\\xAF.wav") << false;
        // These three bytes would decode to U+D800, a surrogate half, which has no place in UTF-8.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80.wav") << QStringLiteral("\\xED\\xA0\\x80.wav")
                                   << false;
        // E2 opens a sequence of three bytes, but the name ends after the second.
        QTest::newRow("cut short") << QByteArray("end\xe2\x82") << QStringLiteral("end\\xE2\\x82") << false;
        // Would decode to U+110000, the first value beyond the last code point.
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80") << false;
        QTest::newRow("plain ascii") << QByteArray("song.wav") << QStringLiteral("song.wav") << true;
    }
    void escapedNames() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        QCOMPARE(EscapedNativeText(bytes), shown);
        QCOMPARE(IsValidUtf8(bytes), valid);
        QCOMPARE(QFile::encodeName(QFile::decodeName(bytes)) == bytes, valid);
        QCOMPARE(FoundFile::fromNative(bytes).utf8, valid);
    }

    // The walk reads names as the file system spells them: a file whose name, or whose folder's name,
    // is not valid UTF-8 is found beside the others, in name order and by its (escaped) extension, and
    // reads into an unreadable row that gives the reason, its escaped name and folder, its size and
    // date.
    void scanFindsNamesThatAreNotUtf8() {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("rips"));
        // Touch() also creates the root folder, which the native names below need.
        Touch(root + QStringLiteral("/b.wav"));
        Touch(root + QStringLiteral("/notes.txt"));
        const QByteArray native = QFile::encodeName(root);
        TouchNative(native + "/a\xe9.wav");
        TouchNative(native + "/c.w\xe4v"); // not a WAV by its extension, as notes.txt is not
        TouchNative(native + "/Alb\xfcm", true);
        TouchNative(native + "/Alb\xfcm/t\xe9.mp3");
        TouchNative(native + "/Alb\xfcm/plain.mp3");

        QList<FoundFile> found;
        QStringList entered;
        // The third callback receives each folder as the walk enters it, already as escaped text.
        ScanFolder(
            root, true, FilterExtensions(15), [&](const FoundFile& file) { found.append(file); },
            [] { return true; }, [&](const QString& folder) { entered.append(folder); });
        QCOMPARE(entered, (QStringList{root, root + QStringLiteral("/Alb\\xFCm")}));
        // Drops the root and its slash and escapes the rest, so that names no QString can hold
        // still compare as text.
        QStringList names;
        for (const FoundFile& file : std::as_const(found))
            names.append(EscapedNativeText(file.nativePath.mid(native.size() + 1)));
        // Also fixes the positions used below: found[0] is the WAV with the invalid byte, found[1]
        // is b.wav and found[2] is the valid name in the invalid folder.
        QCOMPARE(names, (QStringList{QStringLiteral("a\\xE9.wav"), QStringLiteral("b.wav"),
                                     QStringLiteral("Alb\\xFCm/plain.mp3"),
                                     QStringLiteral("Alb\\xFCm/t\\xE9.mp3")}));
        QCOMPARE(found[1].utf8, true);
        QCOMPARE(found[1].file.filePath(), root + QStringLiteral("/b.wav"));
        // A valid name inside a folder whose name is not: no text names the path either.
        QCOMPARE(found[2].utf8, false);

        // Opened by its native path, since no QString leads to this file.
        const int fd = ::open(found[0].nativePath.constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const QByteArray content(524288, 'x'); // 0.5 MiB
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
        const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 5, 9));
        // Access time first, modification time second. They are set after the content, because
        // writing would move the modification time.
        const timespec times[2] = {{time_t(stamp.toSecsSinceEpoch()), 0},
                                   {time_t(stamp.toSecsSinceEpoch()), 0}};
        QCOMPARE(::utimensat(AT_FDCWD, found[0].nativePath.constData(), times, 0), 0);

        MediaRow row;
        ReadingContexts none = ReadingContexts::WithoutLeases();
        ReadFileIntoRow(row.entry, row, found[0], none);
        QVERIFY(row.entry.unreadable);
        QCOMPARE(row.entry.unreadableReason, QStringLiteral("File Error: The file name is not valid UTF-8"));
        QCOMPARE(row.cells[ColumnName], QStringLiteral("a\\xE9.wav"));
        QCOMPARE(row.cells[ColumnPath], root + u'/');
        // The type cell shows the row as unreadable, while the entry's format still follows the
        // extension and stays WAV.
        QCOMPARE(row.cells[ColumnType], QStringLiteral("Unknown"));
        QVERIFY(row.typeInRed);
        QCOMPARE(row.entry.format, uint8_t(AudioFormat::Wav));
        QCOMPARE(row.cells[ColumnSize], QStringLiteral("0.50"));
        QCOMPARE(row.cells[ColumnLastModified], QStringLiteral("2024/02/29 23:05:09"));
    }
};

QTEST_GUILESS_MAIN(TestFileEntries)
#include "tst_file_entries.moc"
