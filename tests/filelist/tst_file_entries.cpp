// Adding files without the list: formats by extension, the filter, the file-system cells and the walk.
#include "engine/audio_format.h"
#include "filelist/file_entries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

} // namespace

class TestFileEntries : public QObject {
    Q_OBJECT

private slots:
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
        file.write(QByteArray(1572864, 'x')); // 1.5 MiB
        file.close();
        const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 5, 9));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();

        MediaRow row;
        FillFileCells(row.entry, row, QFileInfo(path));
        QCOMPARE(row.cells[ColumnName], QStringLiteral("Ünïcode .Song.MP3"));
        QCOMPARE(row.cells[ColumnPath], dir.filePath(QStringLiteral("sub dir")) + u'/');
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
        for (const char* name : {"b.mp3", "a.WAV", "c.ogg", ".hidden.mp3", "notes.txt", "d.wma", "sub/e.mp3",
                                 "sub/deeper/f.wav", "x.mp3/inside.ogg"})
            Touch(root + u'/' + QString::fromUtf8(name));
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop")));
        QVERIFY(mkfifo(QFile::encodeName(root + QStringLiteral("/pipe.mp3")).constData(), 0600) == 0);

        const auto scan = [&](bool subfolders, int filter) {
            QStringList found;
            ScanFolder(
                root, subfolders, FilterExtensions(filter),
                [&](const QFileInfo& file) { found.append(QDir(root).relativeFilePath(file.filePath())); },
                [] { return true; });
            return found;
        };
        QCOMPARE(scan(false, 1 | 2), (QStringList{QStringLiteral("a.WAV"), QStringLiteral(".hidden.mp3"),
                                                  QStringLiteral("b.mp3")}));
        QCOMPARE(scan(true, 15),
                 (QStringList{QStringLiteral("a.WAV"), QStringLiteral(".hidden.mp3"), QStringLiteral("b.mp3"),
                              QStringLiteral("d.wma"), QStringLiteral("c.ogg"), QStringLiteral("sub/e.mp3"),
                              QStringLiteral("sub/deeper/f.wav"), QStringLiteral("x.mp3/inside.ogg")}));
        QVERIFY(scan(true, 0).isEmpty());

        int calls = 0;
        ScanFolder(
            root, true, FilterExtensions(15), [&](const QFileInfo&) { ++calls; }, [&] { return calls < 2; });
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestFileEntries)
#include "tst_file_entries.moc"
