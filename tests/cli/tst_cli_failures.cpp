// sonavert-cli when things go wrong: failing files and their exit codes, --keep-going, Ctrl-C, the WMA
// component loaded only when used, and cancelling with a hung stage.
#include "tests/cli/cli_fixture.h"

#include <QTest>

using namespace clitest;

class TestCliFailures : public CliFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    void failuresExitNonZero() {
        const QString source = path(QStringLiteral("fail/in.wav"));
        makeWav(source);
        QFile blocker(path(QStringLiteral("fail/file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const CliRun blocked = run({QStringLiteral("--out"), path(QStringLiteral("fail/file/sub")), source});
        QCOMPARE(blocked.exitCode, 1);
        QVERIFY2(blocked.err.contains(QStringLiteral("Fail to create folder ")), qPrintable(blocked.err));
        QVERIFY(AllNumberedAndTimed(blocked.err));

        QFile text(path(QStringLiteral("fail/notes.ogg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("text");
        text.close();
        const CliRun nothing =
            run({QStringLiteral("--out"), path(QStringLiteral("fail/out")), text.fileName()});
        QCOMPARE(nothing.exitCode, 1);
        QVERIFY(nothing.err.contains(QStringLiteral("Nothing to convert.")));

        // An unreadable file named beside a good one: the good one is converted all the same.
        const CliRun skipped =
            run({QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--out"),
                 path(QStringLiteral("fail/skipped")), text.fileName(), source});
        QCOMPARE(skipped.exitCode, 1);
        QVERIFY(skipped.err.contains(QStringLiteral("Skipped, not a readable audio file: ")));
        QVERIFY(skipped.out.contains(QStringLiteral("Finished converting, all done ^_^")));
        QCOMPARE(Probe(path(QStringLiteral("fail/skipped/in.ogg"))), QStringLiteral("vorbis,44100,2"));
    }

    // A file that fails ends the run at once, with a line saying how far it got; with --keep-going the
    // files after it still convert and the run ends on the list of those that failed.
    void keepGoingAfterAFailure() {
        const QString library = path(QStringLiteral("keep-going/library"));
        for (const char* album : {"1", "2", "3"})
            makeWav(library + u'/' + QLatin1String(album) + QStringLiteral("/song.wav"), 8000, 1, 0.2);
        const auto convert = [&](const QString& out, const QStringList& options) {
            QDir().mkpath(out);
            QFile blocker(out + QStringLiteral("/2")); // album 2's output folder cannot be made
            if (!blocker.open(QIODevice::WriteOnly))
                qFatal("cannot write the blocker");
            return run(QStringList{QStringLiteral("--format"), QStringLiteral("wav"),
                                   QStringLiteral("--jobs"), QStringLiteral("1"),
                                   QStringLiteral("--recursive"), QStringLiteral("--layout"),
                                   QStringLiteral("tree"), QStringLiteral("--out"), out} +
                       options + QStringList{library});
        };
        const QString stopOut = path(QStringLiteral("keep-going/stop"));
        const CliRun stopped = convert(stopOut, {});
        QCOMPARE(stopped.exitCode, 1);
        QVERIFY(QFileInfo::exists(stopOut + QStringLiteral("/1/song.wav")));
        QVERIFY(!QFileInfo::exists(stopOut + QStringLiteral("/3/song.wav")));
        QVERIFY2(stopped.err.contains(
                     QStringLiteral("The batch stopped at a failed file: 1 of 3 files converted.")),
                 qPrintable(stopped.err));

        const QString goOnOut = path(QStringLiteral("keep-going/go-on"));
        const CliRun wentOn = convert(goOnOut, {QStringLiteral("--keep-going")});
        QCOMPARE(wentOn.exitCode, 1);
        QVERIFY(QFileInfo::exists(goOnOut + QStringLiteral("/1/song.wav")));
        QCOMPARE(WavInfo(goOnOut + QStringLiteral("/3/song.wav")).frames, sf_count_t(1600));
        const QStringList errors = Lines(wentOn.err);
        QVERIFY2(errors.size() >= 3, qPrintable(wentOn.err));
        QVERIFY2(errors[errors.size() - 2].endsWith(QStringLiteral(" 1 of 3 files failed.")),
                 qPrintable(wentOn.err));
        QVERIFY2(
            errors.last().endsWith(QStringLiteral(" Failed: ") + library + QStringLiteral("/2/song.wav")),
            qPrintable(wentOn.err));
        QVERIFY(!wentOn.out.contains(QStringLiteral("all done")));
    }

    // Ctrl-C cancels as the progress window's confirmed Cancel does: the task ends with an error line,
    // the partial output stays, and the exit code says so.
    void ctrlCCancels() {
        const QString source = path(QStringLiteral("cancel/long.wav"));
        makeWav(source, 44100, 2, 240);
        const QString out = path(QStringLiteral("cancel/out"));
        QProcess* process =
            start({QStringLiteral("--format"), QStringLiteral("ogg"), QStringLiteral("--quality"),
                   QStringLiteral("10"), QStringLiteral("--out"), out, source});
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(process->readAllStandardOutput()),
                                  output.contains(QStringLiteral("Destination: "))),
                                 20000);
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(process->processId()), SIGINT);
        QVERIFY(process->waitForFinished(20000));
        QCOMPARE(process->exitCode(), 130);
        const QString err = QString::fromLocal8Bit(process->readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Converting status: ERROR.")), qPrintable(err));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/long.ogg")));
        // The cut-off output stays, named in the log and again in the last lines.
        QCOMPARE(err.count(QStringLiteral("Incomplete output left: ") + out + QStringLiteral("/long.ogg")),
                 2);
        QVERIFY(!(output + QString::fromLocal8Bit(process->readAllStandardOutput()))
                     .contains(QStringLiteral("Finished converting")));
        delete process;
    }

    void wmaComponentOnlyWhenUsed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("events");
        const QString wav = QStringLiteral("%WAV%");
        QTest::newRow("--info without WMA files")
            << QStringList{QStringLiteral("--info"), wav} << QStringList{};
        QTest::newRow("WAV to WAV") << QStringList{QStringLiteral("--format"), QStringLiteral("wav"),
                                                   QStringLiteral("--out"), QStringLiteral("%OUT%"), wav}
                                    << QStringList{};
        QTest::newRow("WAV to WMA") << QStringList{QStringLiteral("--format"), QStringLiteral("wma"),
                                                   QStringLiteral("--out"), QStringLiteral("%OUT%"), wav}
                                    << QStringList{QStringLiteral("create"), QStringLiteral("create"),
                                                   QStringLiteral("profile"), QStringLiteral("unloaded")};
        QTest::newRow("--info of a WMA file")
            << QStringList{QStringLiteral("--info"), QStringLiteral("%WMA%")}
            << QStringList{QStringLiteral("create"), QStringLiteral("create"), QStringLiteral("unloaded")};
    }

    // The terminal pays only for what it uses: the WMA instances and the profile file only for WMA.
    void wmaComponentOnlyWhenUsed() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, events);
        const QString config = path(QStringLiteral("stalling-config"));
        QVERIFY(registerComponent(config, QStringLiteral(STALLING_COMPONENT)));
        const QString wav = path(QStringLiteral("lazy/in.wav"));
        const QString wma = path(QStringLiteral("lazy/made/in.wma"));
        if (!QFileInfo::exists(wav)) {
            makeWav(wav);
            QCOMPARE(run({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--out"),
                          path(QStringLiteral("lazy/made")), wav},
                         {{QStringLiteral("XDG_CONFIG_HOME"), config}})
                         .exitCode,
                     0);
        }
        const QString log = RowPath(path(QStringLiteral("lazy")), QStringLiteral(".log"));
        const QString out = RowPath(path(QStringLiteral("lazy")), QString());
        arguments.replaceInStrings(QStringLiteral("%WAV%"), wav)
            .replaceInStrings(QStringLiteral("%WMA%"), wma)
            .replaceInStrings(QStringLiteral("%OUT%"), out);

        const CliRun result = run(arguments, {{QStringLiteral("XDG_CONFIG_HOME"), config},
                                              {QStringLiteral("STALLING_COMPONENT_LOG"), log}});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(ComponentEvents(log), events);
    }

    // Cancelled while a stage hangs inside the component: the stage cannot be stopped, so the program
    // ends with the cancel's exit code without destroying what that stage still uses (the component's
    // static destructors never run).
    void cancelWithAHungStageExitsAtOnce() {
        const QString config = path(QStringLiteral("stalling-config"));
        QVERIFY(registerComponent(config, QStringLiteral(STALLING_COMPONENT)));
        const QString source = path(QStringLiteral("hung/in.wav"));
        makeWav(source, 44100, 2, 5);
        const QString log = path(QStringLiteral("hung/component.log"));
        QProcess* process = start({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--out"),
                                   path(QStringLiteral("hung/out")), source},
                                  {{QStringLiteral("XDG_CONFIG_HOME"), config},
                                   {QStringLiteral("STALLING_COMPONENT_LOG"), log},
                                   {QStringLiteral("STALLING_COMPONENT_STALL"), QStringLiteral("1")}});
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(process->readAllStandardOutput()),
                                  output.contains(QStringLiteral("Destination: "))),
                                 20000);
        ::kill(static_cast<pid_t>(process->processId()), SIGINT);
        QVERIFY(process->waitForFinished(20000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 130);
        QCOMPARE(ComponentEvents(log), (QStringList{QStringLiteral("create"), QStringLiteral("create"),
                                                    QStringLiteral("profile")}));
        delete process;
    }

    void cancelWithAHungStageNamesWhatItLeaves_data() {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("signal");
        QTest::newRow("one at a time, Ctrl-C") << 1 << SIGINT;
        QTest::newRow("two at once, SIGTERM") << 2 << SIGTERM;
    }

    // Cancelled while the first task's stage hangs inside the component, however the cancel comes: the
    // batch leaves that task behind and names its output, in the log and in the program's last line;
    // the second task, if it was converting, has its incomplete output removed before the program ends.
    // The program ends with the cancel's exit code, without the component's static destructors.
    void cancelWithAHungStageNamesWhatItLeaves() {
        QFETCH(int, jobs);
        QFETCH(int, signal);
        const QString config = path(QStringLiteral("stalling-config"));
        QVERIFY(registerComponent(config, QStringLiteral(STALLING_COMPONENT)));
        const QString folder =
            path(QStringLiteral("left-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString first = folder + QStringLiteral("/in/a.wav");
        const QString second = folder + QStringLiteral("/in/b.wav");
        // Long enough that the second task is still converting when the signal comes.
        makeWav(first, 44100, 2, 60);
        makeWav(second, 44100, 2, 60);
        const QString out = folder + QStringLiteral("/out");
        const QString log = folder + QStringLiteral("/component.log");
        const QString stalled = folder + QStringLiteral("/stalled");
        QProcess* process =
            start({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--jobs"),
                   QString::number(jobs), QStringLiteral("--out"), out, first, second},
                  {{QStringLiteral("XDG_CONFIG_HOME"), config},
                   {QStringLiteral("STALLING_COMPONENT_LOG"), log},
                   {QStringLiteral("STALLING_COMPONENT_STALL"), QStringLiteral("1")},
                   {QStringLiteral("STALLING_COMPONENT_STALL_NAME"), QStringLiteral("a.wma")},
                   {QStringLiteral("STALLING_COMPONENT_STALLED"), stalled}});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(stalled), 20000);
        ::kill(static_cast<pid_t>(process->processId()), signal);
        QVERIFY(process->waitForFinished(20000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 130);

        const QString err = QString::fromLocal8Bit(process->readAllStandardError());
        const QString left = QStringLiteral("Incomplete output left: %1")
                                 .arg(QDir::toNativeSeparators(out + QStringLiteral("/a.wma")));
        const QStringList errors = Lines(err);
        QVERIFY2(!errors.isEmpty() && errors.last() == left, qPrintable(err));
        QVERIFY2(std::any_of(errors.begin(), errors.end(),
                             [&](const QString& line) { return line != left && line.endsWith(u' ' + left); }),
                 qPrintable(err)); // the log's own line, numbered and timed
        if (jobs > 1) {
            // The second task's output goes: with a line of its own when the task was converting; on a
            // busy machine the cancel can come before that task got as far as its output.
            const QString removed = QStringLiteral("Cancelled: %1. Its incomplete output %2 was removed.")
                                        .arg(QDir::toNativeSeparators(second),
                                             QDir::toNativeSeparators(out + QStringLiteral("/b.wma")));
            for (const QString& line : errors) {
                if (line.contains(QStringLiteral("b.wma")))
                    QVERIFY2(line.endsWith(removed), qPrintable(err));
            }
        }
        QVERIFY2(QDir(out).entryList(QDir::Files) == QStringList{QStringLiteral("a.wma")},
                 qPrintable(QDir(out).entryList(QDir::Files).join(u',') + u'\n' + err));
        QVERIFY(!ComponentEvents(log).contains(QStringLiteral("unloaded")));
        delete process;
    }
};

QTEST_GUILESS_MAIN(TestCliFailures)
#include "tst_cli_failures.moc"
