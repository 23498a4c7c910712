// sonavert-cli and awkward names: control characters and line breaks shown as text, never sent to the
// terminal, and names that are not UTF-8.
#include "tests/cli/cli_fixture.h"

#include <QTest>

using namespace clitest;

class TestCliNames : public CliFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // Names and tags may hold control characters; the terminal gets them as text ("\x1b"), never as
    // escape sequences, and an --info cell stays one cell.
    void controlCharactersAreShownNotSent() {
        const QString folder = path(QStringLiteral("control"));
        const QString escape = QStringLiteral("\\x1b");
        makeWav(folder + QStringLiteral("/clear\x1b[2J.wav"));
        const QString wav = path(QStringLiteral("control-source.wav"));
        makeWav(wav);
        QVERIFY(
            Tool(QStringLiteral("lame"),
                 {QStringLiteral("--quiet"), QStringLiteral("--add-id3v2"), QStringLiteral("--tt"),
                  QStringLiteral("Red\x1b[31m\tcell\nline"), wav, folder + QStringLiteral("/title.mp3")}));
        QFile bad(folder + QStringLiteral("/bell\x07\x1b]0;title.wav"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not audio");
        bad.close();

        const CliRun info = run({QStringLiteral("--info"), folder});
        QCOMPARE(info.exitCode, 0);
        QVERIFY(!info.out.contains(u'\x1b') && !info.err.contains(u'\x1b'));
        QMap<QString, QStringList> rows;
        for (const QString& line : Lines(info.out).mid(1)) {
            const QStringList cells = line.split(u'\t');
            QCOMPARE(cells.size(), 18);
            rows.insert(cells[0], cells);
        }
        QVERIFY2(rows.contains(QStringLiteral("clear%1[2J.wav").arg(escape)), qPrintable(info.out));
        QCOMPARE(rows.value(QStringLiteral("title.mp3")).value(8),
                 QStringLiteral("Red%1[31m\\x09cell\\x0aline").arg(escape));
        QVERIFY(rows.contains(QStringLiteral("bell\\x07%1]0;title.wav").arg(escape)));

        const CliRun converted = run({QStringLiteral("--format"), QStringLiteral("wav"),
                                      QStringLiteral("--out"), path(QStringLiteral("control-out")), folder});
        QCOMPARE(converted.exitCode, 1);
        QVERIFY(!converted.out.contains(u'\x1b') && !converted.err.contains(u'\x1b'));
        QVERIFY2(converted.out.contains(QStringLiteral("clear%1[2J.wav.").arg(escape)),
                 qPrintable(converted.out));
        QVERIFY2(converted.err.contains(QStringLiteral("bell\\x07%1]0;title.wav").arg(escape)),
                 qPrintable(converted.err));
    }

    // A name with line breaks cannot print a line of its own: a reader message that quotes it shows the
    // breaks as "\x0a" and "\x0d", so no forged "Converting status" line appears.
    void lineBreaksInNamesCannotForgeLines() {
        const QString folder = path(QStringLiteral("forged"));
        QVERIFY(QDir().mkpath(folder));
        const QString forged = QStringLiteral("0099 12:00:00 Converting status: OK.");
        QFile bad(folder + QStringLiteral("/bad\n%1\r\n.wav").arg(forged));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not audio");
        bad.close();

        const CliRun converted = run({QStringLiteral("--format"), QStringLiteral("wav"),
                                      QStringLiteral("--out"), path(QStringLiteral("forged-out")), folder});
        QCOMPARE(converted.exitCode, 1);
        for (const QString& line : Lines(converted.out) + Lines(converted.err))
            QVERIFY2(!line.startsWith(forged), qPrintable(converted.err));
        QVERIFY2(converted.err.contains(QStringLiteral("bad\\x0a%1\\x0d\\x0a.wav").arg(forged)),
                 qPrintable(converted.err));
    }

    // A name that is not valid UTF-8 (a Latin-1 byte from an old rip): --info lists the file as an
    // unreadable row with the byte escaped and the reason on the error stream, whether a folder holds
    // it or it is named itself; converting the folder converts the file beside it and exits with 1 for
    // the one it skipped.
    void namesThatAreNotUtf8() {
        const QString folder = path(QStringLiteral("latin1"));
        makeWav(folder + QStringLiteral("/plain.wav"));
        // The same valid WAV under the bad name: only the name makes it unreadable.
        QVERIFY(fixture::CopyUnderRawName(folder + QStringLiteral("/plain.wav"), folder, "a\xff.wav"));
        const QString shown = folder + QStringLiteral("/a\\xFF.wav");
        const QString reasonLine = shown + QStringLiteral(": File Error: The file name is not valid UTF-8");
        const QString rowStart = QStringLiteral("a\\xFF.wav\t%1/\tUnknown\t").arg(folder);

        const CliRun info = run({QStringLiteral("--info"), folder});
        QCOMPARE(info.exitCode, 0);
        QStringList lines = Lines(info.out);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith(rowStart), qPrintable(info.out));
        QCOMPARE(lines[1].split(u'\t').size(), 18);
        QVERIFY(lines[2].startsWith(QStringLiteral("plain.wav\t")));
        QVERIFY2(info.err.contains(reasonLine), qPrintable(info.err));

        // Named itself: the argument's bytes name the file where its text does not. QProcess hands on
        // arguments as UTF-8, so the shell's printf makes the byte.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --info \"$1$(printf '\\377').wav\""),
                     QStringLiteral(SONAVERT_CLI), folder + QStringLiteral("/a")});
        QVERIFY(shell.waitForFinished(60000));
        const QString namedOut = QString::fromLocal8Bit(shell.readAllStandardOutput());
        const QString namedErr = QString::fromLocal8Bit(shell.readAllStandardError());
        QVERIFY2(shell.exitCode() == 0, qPrintable(namedErr));
        lines = Lines(namedOut);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].startsWith(rowStart), qPrintable(namedOut));
        QVERIFY2(namedErr.contains(reasonLine), qPrintable(namedErr));

        const CliRun converted = run(
            {QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--same-as-source"), folder});
        QVERIFY2(converted.exitCode == 1, qPrintable(converted.err));
        QVERIFY2(converted.err.contains(QStringLiteral("Skipped, not a readable audio file: ") + shown),
                 qPrintable(converted.err));
        QCOMPARE(Probe(folder + QStringLiteral("/plain.mp3")), QStringLiteral("mp3,44100,2"));
        // Nothing else was made: the folder holds the two sources and the one output.
        int entries = 0;
        if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
            while (const dirent* entry = ::readdir(dir))
                entries += entry->d_name[0] != '.';
            ::closedir(dir);
        }
        QCOMPARE(entries, 3);
    }
};

QTEST_GUILESS_MAIN(TestCliNames)
#include "tst_cli_names.moc"
