// The INI file behind Config.ini: reading like the private-profile functions, writing without
// disturbing what else the file holds.
#include "platform/private_profile/private_profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The data-driven tests share one pattern: a row gives raw file bytes, writeFile puts them in
// profile.ini, a PrivateProfile loads them, and the test checks a value read or the exact bytes
// after a save. The temporary folder lasts as long as the test object, and profile.ini is
// truncated for each row, so no row sees the content of the one before.
class TestPrivateProfile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns an empty path when the file cannot be opened or is written short. The QFile closes
    // on return, which flushes the bytes before the caller loads the path.
    QString writeFile(const QByteArray& content) {
        const QString path = m_dir.filePath(QStringLiteral("profile.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return {};
        return path;
    }

    // The marker text keeps a file that cannot be opened from comparing equal to an expected empty
    // content.
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private slots:
    // No row stores -99, so that result can only be the default handed to readInt, never a number
    // parsed from the file.
    void readsNumbers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");
        // The key asked for is always [OUTPUT] OutputFormat, with -99 as its default.
        QTest::newRow("plain") << QByteArray("[OUTPUT]\nOutputFormat=3\n") << 3;
        QTest::newRow("names ignore case") << QByteArray("[output]\nOUTPUTformat=3\n") << 3;
        QTest::newRow("blanks around everything")
            << QByteArray("  [ OUTPUT ]  \n\t OutputFormat =  3 \n") << 3;
        QTest::newRow("CR LF lines") << QByteArray("[OUTPUT]\r\nOutputFormat=3\r\n") << 3;
        // The three mark bytes must be skipped, or they would stick to the bracket and hide the
        // section header. The last line has no line end and still counts.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[OUTPUT]\nOutputFormat=3") << 3;
        QTest::newRow("plus sign") << QByteArray("[OUTPUT]\nOutputFormat=+3") << 3;
        QTest::newRow("minus sign") << QByteArray("[OUTPUT]\nOutputFormat=-3") << -3;
        // Parsing stops at the first character that is not a digit and keeps what it has so far.
        QTest::newRow("digits then text") << QByteArray("[OUTPUT]\nOutputFormat=12abc") << 12;
        // 4294967297 is 2^32 + 1, and only the low 32 bits are kept, which leaves 1.
        QTest::newRow("wraps past 32 bits") << QByteArray("[OUTPUT]\nOutputFormat=4294967297") << 1;
        QTest::newRow("text") << QByteArray("[OUTPUT]\nOutputFormat=abc") << -99;
        // For a number an empty value means the default, while readsTexts expects a present but
        // empty text to come back empty.
        QTest::newRow("empty value") << QByteArray("[OUTPUT]\nOutputFormat=") << -99;
        // The sign must touch its digits: the blank after it ends the number before any digit is
        // seen.
        QTest::newRow("sign without digits") << QByteArray("[OUTPUT]\nOutputFormat=- 3") << -99;
        QTest::newRow("missing key") << QByteArray("[OUTPUT]\nFilter=3") << -99;
        // The [OUTPUT] section exists but is empty, so this fails if the search runs on into other
        // sections.
        QTest::newRow("key of another section") << QByteArray("[WAV]\nOutputFormat=3\n[OUTPUT]\n") << -99;
        QTest::newRow("key before any section") << QByteArray("OutputFormat=3\n[OUTPUT]\n") << -99;
        QTest::newRow("commented out") << QByteArray("[OUTPUT]\n;OutputFormat=3") << -99;
        QTest::newRow("first section counts")
            << QByteArray("[OUTPUT]\nOutputFormat=3\n[OUTPUT]\nOutputFormat=4") << 3;
        QTest::newRow("first key counts") << QByteArray("[OUTPUT]\nOutputFormat=3\nOutputFormat=4") << 3;
        // The line splits at its first '='. The value is then "3=4", and the number ends at the
        // second '='.
        QTest::newRow("value holding '='") << QByteArray("[OUTPUT]\nOutputFormat=3=4") << 3;
        QTest::newRow("empty file") << QByteArray() << -99;
    }
    void readsNumbers() {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        PrivateProfile profile;
        QVERIFY(profile.load(writeFile(content)));
        QCOMPARE(profile.readInt(QStringLiteral("OUTPUT"), QStringLiteral("OutputFormat"), -99), expected);
    }

    void readsTexts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QByteArray("[OUTPUT]\nDesDir =  /a b/c d/  \n")
                                 << QStringLiteral("/a b/c d/");
        // Bytes C3 BA are ú in UTF-8. A hex escape in C++ takes every hex digit that follows, so
        // the character after each one matters when this text is edited: here 's' and '/' end it.
        QTest::newRow("UTF-8") << QByteArray("[OUTPUT]\nDesDir=/M\xC3\xBAsica/\xE6\x97\xA5\xE6\x9C\xAC/")
                               << QStringLiteral("/Música/日本/");
        // The Windows function GetPrivateProfileString strips a matching pair of quotes; here they
        // belong to the value.
        QTest::newRow("quotes kept") << QByteArray("[OUTPUT]\nDesDir=\"/q/\"") << QStringLiteral("\"/q/\"");
        // QString() is null, but a null and an empty QString compare equal, so the row only tells
        // an empty value from "<default>".
        QTest::newRow("present but empty") << QByteArray("[OUTPUT]\nDesDir=") << QString();
        QTest::newRow("missing") << QByteArray("[OUTPUT]\n") << QStringLiteral("<default>");
    }
    void readsTexts() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        PrivateProfile profile;
        QVERIFY(profile.load(writeFile(content)));
        const QString read = profile.readString(QStringLiteral("OUTPUT"), QStringLiteral("DesDir"),
                                                QStringLiteral("<default>"));
        QCOMPARE(read, expected);
    }

    void writes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray() << QStringLiteral("WAV") << QStringLiteral("Freq")
                                  << QStringLiteral("8") << QByteArray("[WAV]\nFreq=8\n");
        // Everything after the key's name is replaced, so " = 2 ; old" becomes "=8": the text
        // after ';' counts as part of the old value and goes with it. The name keeps the file's
        // spelling, "freq".
        QTest::newRow("in place, spelling and neighbours kept")
            << QByteArray("; mine\n[wav]\nX=1\nfreq = 2 ; old\nY=2\n") << QStringLiteral("WAV")
            << QStringLiteral("Freq") << QStringLiteral("8")
            << QByteArray("; mine\n[wav]\nX=1\nfreq=8\nY=2\n");
        QTest::newRow("appended to its section, before the blank line")
            << QByteArray("[WAV]\nX=1\n\n[MP3]\nY=2\n") << QStringLiteral("WAV") << QStringLiteral("Freq")
            << QStringLiteral("8") << QByteArray("[WAV]\nX=1\nFreq=8\n\n[MP3]\nY=2\n");
        QTest::newRow("empty section")
            << QByteArray("[WAV]\n[MP3]\n") << QStringLiteral("WAV") << QStringLiteral("Freq")
            << QStringLiteral("8") << QByteArray("[WAV]\nFreq=8\n[MP3]\n");
        // The last line has no line end. One must be added first, or the new header would join it
        // as "Y=2[WAV]".
        QTest::newRow("section appended at the end")
            << QByteArray("[MP3]\nY=2") << QStringLiteral("WAV") << QStringLiteral("Freq")
            << QStringLiteral("8") << QByteArray("[MP3]\nY=2\n[WAV]\nFreq=8\n");
        // Writing picks the same section that reading does, the first. Otherwise the value read
        // back would still be 1.
        QTest::newRow("first of two sections")
            << QByteArray("[WAV]\nFreq=1\n[WAV]\nFreq=2\n") << QStringLiteral("WAV") << QStringLiteral("Freq")
            << QStringLiteral("8") << QByteArray("[WAV]\nFreq=8\n[WAV]\nFreq=2\n");
        // The added line takes the file's own CR LF ending.
        QTest::newRow("CR LF and byte order mark kept")
            << QByteArray("\xEF\xBB\xBF[WAV]\r\nX=1\r\n") << QStringLiteral("WAV") << QStringLiteral("Freq")
            << QStringLiteral("8") << QByteArray("\xEF\xBB\xBF[WAV]\r\nX=1\r\nFreq=8\r\n");
        // A lone E9 is not valid UTF-8, so decoding and encoding the whole file again would change
        // it. Untouched lines have to be kept as bytes, while the new value is written as UTF-8 (é
        // is C3 A9).
        QTest::newRow("undecodable bytes elsewhere kept")
            << QByteArray("[X]\nName=Caf\xE9\n") << QStringLiteral("OUTPUT") << QStringLiteral("DesDir")
            << QStringLiteral("/Café/") << QByteArray("[X]\nName=Caf\xE9\n[OUTPUT]\nDesDir=/Caf\xC3\xA9/\n");
    }
    void writes() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = writeFile(before);
        PrivateProfile profile;
        QVERIFY(profile.load(path));
        QVERIFY(profile.writeString(section, key, value));
        QString error;
        QVERIFY2(profile.save(path, &error), qPrintable(error));
        QCOMPARE(contentOf(path), after);

        // A fresh object reads what reached the disk, not what the first one still holds in
        // memory.
        PrivateProfile again;
        QVERIFY(again.load(path));
        QCOMPARE(again.readString(section, key, QString()), value);
    }

    void refusesTextsThatBreakLines_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it is, this value would end the DesDir line early and plant a second [OUTPUT]
        // header with OutputFormat=9 below it.
        QTest::newRow("line feed in value") << QStringLiteral("OUTPUT") << QStringLiteral("DesDir")
                                            << QStringLiteral("/a\n[OUTPUT]\nOutputFormat=9/");
        QTest::newRow("carriage return in value")
            << QStringLiteral("OUTPUT") << QStringLiteral("DesDir") << QStringLiteral("/a\r/");
        // The line "A=B=1" would read back as key A with the value "B=1".
        QTest::newRow("'=' in key") << QStringLiteral("OUTPUT") << QStringLiteral("A=B")
                                    << QStringLiteral("1");
        QTest::newRow("']' in section")
            << QStringLiteral("OUT]PUT") << QStringLiteral("A") << QStringLiteral("1");
        // The key is a single blank. Blanks around names are trimmed, so nothing would be left of
        // it.
        QTest::newRow("empty key") << QStringLiteral("OUTPUT") << QStringLiteral(" ") << QStringLiteral("1");
    }
    void refusesTextsThatBreakLines() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[OUTPUT]\nDesDir=/old/\n");
        const QString path = writeFile(before);
        PrivateProfile profile;
        QVERIFY(profile.load(path));
        // A refused write must leave the profile as it was: the save that follows succeeds and
        // gives back the original bytes.
        QVERIFY(!profile.writeString(section, key, value));
        QVERIFY(profile.save(path));
        QCOMPARE(contentOf(path), before);
    }

    // A folder stands in for a file that cannot be read or replaced: the tests may run as root, which
    // permissions would not stop.
    void failuresAreReported() {
        const QString folder = m_dir.filePath(QStringLiteral("a folder"));
        QVERIFY(QDir().mkpath(folder));
        PrivateProfile profile;
        QString error;
        QVERIFY(!profile.load(folder, &error));
        QVERIFY(!error.isEmpty());
        // After a failed load the profile acts as an empty one, so the default 7 comes back.
        QCOMPARE(profile.readInt(QStringLiteral("A"), QStringLiteral("B"), 7), 7);

        // writeString changes only the copy in memory, so it works even though the load failed;
        // the disk is first touched by save.
        QVERIFY(profile.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")));
        // Cleared so that the message left by load cannot satisfy the check after save.
        error.clear();
        QVERIFY(!profile.save(folder, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
        error.clear();
        // The parent folder does not exist, and save reports that instead of creating it.
        QVERIFY(!profile.save(m_dir.filePath(QStringLiteral("missing/profile.ini")), &error));
        QVERIFY(!error.isEmpty());
    }

    // Writing replaces the file in one step: no temporary file is left beside it.
    void saveLeavesOnlyTheFile() {
        // A folder of its own, because m_dir already holds files and folders of other tests that
        // would show up in the listing.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Config.ini"));
        PrivateProfile profile;
        // A file that does not exist loads successfully as an empty profile, unlike the folder in
        // failuresAreReported.
        QVERIFY(profile.load(path));
        QVERIFY(profile.writeString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")));
        QVERIFY(profile.save(path));
        // The first save creates the file and the second replaces an existing one; neither may
        // leave anything behind.
        QVERIFY(profile.save(path));
        // QDir::Hidden is needed to list leftovers whose names begin with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Config.ini")});
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestPrivateProfile)
#include "tst_private_profile.moc"
