// sonavert-cli converting real files: both directions, FLAC's levels, the output layouts, skipping
// and verifying, the user's settings, --jobs and the WMA round trip.
#include "tests/cli/cli_fixture.h"

#include <QTest>

using namespace clitest;

class TestCliConverting : public CliFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }

    // WAV files of a folder tree to MP3 in an output folder with awkward characters, and the MP3 and
    // Ogg files back to WAV next to their sources; unreadable files are skipped, nothing overwritten.
    void convertsInBothDirections() {
        const QString folder = path(QStringLiteral("convert/.src"));
        makeWav(folder + QStringLiteral("/a b.wav"));
        makeWav(folder + QStringLiteral("/nested/Ç.WAV"), 22050, 1);
        QFile junk(folder + QStringLiteral("/junk.wav"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("RIFF....nonsense");
        junk.close();
        const QString out = path(QStringLiteral("convert/out dir/Ünïcode"));

        const CliRun toMp3 =
            run({QStringLiteral("--format"), QStringLiteral("mp3"), QStringLiteral("--bitrate"),
                 QStringLiteral("192"), QStringLiteral("--out"), out, QStringLiteral("--recursive"), folder});
        // junk.wav is skipped, so not every file was converted; the others still are.
        QVERIFY2(toMp3.exitCode == 1, qPrintable(toMp3.err));
        QVERIFY(toMp3.err.contains(QStringLiteral("Skipped, not a readable audio file: ")));
        QVERIFY(AllNumberedAndTimed(toMp3.out));
        QVERIFY(toMp3.out.contains(QStringLiteral("Finished converting, all done ^_^")));
        QCOMPARE(toMp3.out.count(QStringLiteral("Converting status: OK.")), 2);
        QVERIFY(toMp3.err.contains(QStringLiteral("Error : could not open file : ")));
        QVERIFY(toMp3.err.contains(QStringLiteral("junk.wav")));
        QCOMPARE(Probe(out + QStringLiteral("/a b.mp3")), QStringLiteral("mp3,44100,2"));
        QCOMPARE(Probe(out + QStringLiteral("/Ç.mp3")), QStringLiteral("mp3,22050,1"));

        const QString mp3 = out + QStringLiteral("/a b.mp3");
        makeOgg(out + QStringLiteral("/voice.ogg"));
        makeWav(out + QStringLiteral("/a b.wav"), 8000, 1, 0.1); // already there: must survive
        const QByteArray before = [&] {
            QFile file(out + QStringLiteral("/a b.wav"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const CliRun toWav = run({QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--rate"),
                                  QStringLiteral("48000"), QStringLiteral("--wav-format"),
                                  QStringLiteral("s16"), QStringLiteral("--same-as-source"),
                                  QStringLiteral("--quiet"), mp3, out + QStringLiteral("/voice.ogg")});
        QVERIFY2(toWav.exitCode == 0, qPrintable(toWav.err));
        QVERIFY(toWav.out.isEmpty());
        QFile kept(out + QStringLiteral("/a b.wav"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        const SF_INFO fromMp3 = WavInfo(out + QStringLiteral("/a b (2).wav"));
        QCOMPARE(fromMp3.samplerate, 48000);
        QCOMPARE(fromMp3.channels, 2);
        QVERIFY(qAbs(double(fromMp3.frames) / 48000 - 1.5) < 0.06);
        const SF_INFO fromOgg = WavInfo(out + QStringLiteral("/voice.wav"));
        QCOMPARE(fromOgg.samplerate, 48000);
        QCOMPARE(fromOgg.channels, 1);
    }

    // FLAC by name, at the compression level asked for: a smaller file at 8 than at 0, the same audio.
    void flacAtEachCompression() {
        const QString source = path(QStringLiteral("flac/tone.wav"));
        makeWav(source, 48000, 2, 2.0);
        qint64 sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            const QString out = path(QStringLiteral("flac/level%1").arg(i * 8));
            const CliRun result =
                run({QStringLiteral("--format"), QStringLiteral("FLAC"), QStringLiteral("--compression"),
                     QString::number(i * 8), QStringLiteral("--out"), out, source});
            QVERIFY2(result.exitCode == 0, qPrintable(result.err));
            const QString flac = out + QStringLiteral("/tone.flac");
            QCOMPARE(Probe(flac), QStringLiteral("flac,48000,2"));
            sizes[i] = QFileInfo(flac).size();
        }
        QVERIFY2(sizes[1] < sizes[0], qPrintable(QStringLiteral("%1 %2").arg(sizes[0]).arg(sizes[1])));
    }

    // A folder's tree is kept below the output folder, or names come from a pattern; a dry run prints
    // the same pairs, taken names resolved, and writes nothing.
    void layouts_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("outputs"); // below the output folder, in the folder walk's order
        QTest::newRow("flat") << QStringList{}
                              << QStringList{QStringLiteral("top.wav"), QStringLiteral("deep.wav")};
        QTest::newRow("tree") << QStringList{QStringLiteral("--layout"), QStringLiteral("tree")}
                              << QStringList{QStringLiteral("top.wav"), QStringLiteral("A/B/deep.wav")};
        QTest::newRow("pattern") << QStringList{QStringLiteral("--pattern"),
                                                QStringLiteral("{folder}/x-{name}")}
                                 << QStringList{QStringLiteral("x-top.wav"),
                                                QStringLiteral("A/B/x-deep.wav")};
    }

    void layouts() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, outputs);
        const QString library = path(QStringLiteral("library"));
        makeWav(library + QStringLiteral("/top.wav"), 8000, 1, 0.2);
        makeWav(library + QStringLiteral("/A/B/deep.wav"), 8000, 1, 0.2);
        const auto write = [](const QString& file, const QByteArray& bytes) {
            QFile image(file);
            return image.open(QIODevice::WriteOnly) && image.write(bytes) == bytes.size();
        };
        QVERIFY(write(library + QStringLiteral("/A/B/cover.jpg"), QByteArray("\xFF\xD8\xFF cover bytes")));
        QVERIFY(write(library + QStringLiteral("/Folder.png"), QByteArray("the library's own")));
        const QString out = path(QStringLiteral("layout-%1").arg(QLatin1String(QTest::currentDataTag())));
        const QStringList arguments =
            QStringList{QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--recursive"),
                        QStringLiteral("--out"), out} +
            options + QStringList{library};

        const CliRun dry = run(arguments + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(dry.exitCode == 0, qPrintable(dry.err));
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(QDir().mkpath(out));
        QVERIFY(write(out + QStringLiteral("/Folder.png"), QByteArray("already there")));
        QStringList expected;
        expected << library + QStringLiteral("/top.wav -> ") + out + u'/' + outputs[0]
                 << library + QStringLiteral("/A/B/deep.wav -> ") + out + u'/' + outputs[1];
        QCOMPARE(Lines(dry.out), expected);

        const CliRun converted = run(arguments);
        QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
        for (const QString& output : outputs)
            QVERIFY2(QFileInfo(out + u'/' + output).isFile(), qPrintable(output));
        // The deep folder's cover goes with its file when outputs get folders of their own; the one
        // already in the output folder is kept as it is.
        const QString coverOut = out + u'/' + QFileInfo(outputs[1]).path() + QStringLiteral("/cover.jpg");
        QCOMPARE(QFileInfo(coverOut).isFile(),
                 options.isEmpty() ? false : QFileInfo(outputs[1]).path() != u'.');
        if (QFileInfo(coverOut).isFile()) {
            QFile copied(coverOut);
            QVERIFY(copied.open(QIODevice::ReadOnly));
            QCOMPARE(copied.readAll(), QByteArray("\xFF\xD8\xFF cover bytes"));
        }
        QFile kept(out + QStringLiteral("/Folder.png"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("already there"));

        // Now that the outputs exist, the dry run names the new names a second run would make.
        const CliRun again = run(arguments + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(again.out.contains(QFileInfo(outputs[0]).completeBaseName() + QStringLiteral(" (2).wav")),
                 qPrintable(again.out));
    }

    // With --skip-existing a second run converts nothing; a source touched since, or an output cut short
    // as a power cut leaves it, is converted again under a new name, never over the old output.
    void skipsUpToDateOutputs() {
        const QString library = path(QStringLiteral("skip-library"));
        makeWav(library + QStringLiteral("/one.wav"), 8000, 1, 1.0);
        makeWav(library + QStringLiteral("/two.wav"), 8000, 1, 1.0);
        makeWav(library + QStringLiteral("/three.wav"), 8000, 1, 1.0);
        const QString out = path(QStringLiteral("skip-out"));
        const QStringList arguments = {QStringLiteral("--format"),        QStringLiteral("wav"),
                                       QStringLiteral("--out"),           out,
                                       QStringLiteral("--skip-existing"), library};
        const CliRun first = run(arguments);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY(!first.out.contains(QStringLiteral("Skipped, up to date")));

        const CliRun second = run(arguments);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(second.out.count(QStringLiteral("Skipped, up to date: ")), 3);
        QVERIFY2(second.out.contains(QStringLiteral("3 of 3 files skipped, up to date.")),
                 qPrintable(second.out));
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 3);

        // One source changed after its output, one output cut short.
        QFile touched(library + QStringLiteral("/two.wav"));
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(QFile::resize(out + QStringLiteral("/three.wav"),
                              QFileInfo(out + QStringLiteral("/three.wav")).size() / 2));
        const CliRun dry = run(arguments + QStringList{QStringLiteral("--dry-run")});
        QVERIFY2(dry.out.contains(QStringLiteral("one.wav (up to date)")), qPrintable(dry.out));
        QVERIFY2(dry.out.contains(QStringLiteral("two (2).wav")), qPrintable(dry.out));
        const CliRun third = run(arguments);
        QVERIFY2(third.exitCode == 0, qPrintable(third.err));
        QCOMPARE(third.out.count(QStringLiteral("Skipped, up to date: ")), 1);
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList{QStringLiteral("one.wav"), QStringLiteral("three (2).wav"),
                              QStringLiteral("three.wav"), QStringLiteral("two (2).wav"),
                              QStringLiteral("two.wav")}));
    }

    // A run that finds every output up to date has nothing to say of speeds or album gains.
    void runOfSkipsOnly() {
        const QString library = path(QStringLiteral("skip-only"));
        for (const QString& name : {QStringLiteral("one"), QStringLiteral("two")}) {
            const QString wav = library + u'/' + name + QStringLiteral(".wav");
            makeWav(wav, 8000, 1, 1.0);
            QVERIFY(Tool(QStringLiteral("oggenc"),
                         {QStringLiteral("-Q"), QStringLiteral("-l"), QStringLiteral("Album"),
                          QStringLiteral("-a"), QStringLiteral("Band"), QStringLiteral("-o"),
                          library + u'/' + name + QStringLiteral(".ogg"), wav}));
            QFile::remove(wav);
        }
        const QStringList arguments = {
            QStringLiteral("--format"),        QStringLiteral("ogg"),
            QStringLiteral("--out"),           path(QStringLiteral("skip-only-out")),
            QStringLiteral("--replaygain"),    QStringLiteral("album"),
            QStringLiteral("--skip-existing"), library};
        const CliRun first = run(arguments);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY2(first.out.contains(QStringLiteral("Album gain of \"Album\"")), qPrintable(first.out));
        const CliRun second = run(arguments);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QVERIFY2(second.out.contains(QStringLiteral("2 of 2 files skipped, up to date.")),
                 qPrintable(second.out));
        QVERIFY2(!second.out.contains(QStringLiteral("album gain"), Qt::CaseInsensitive),
                 qPrintable(second.out));
        QVERIFY2(!second.out.contains(QStringLiteral("speed 0.00x")), qPrintable(second.out));
        QVERIFY2(
            second.out.contains(QRegularExpression(QStringLiteral("Total time elapsed [0-9.]+ secs\\.\n"))),
            qPrintable(second.out));
    }

    // --verify decodes each output once written and says so in its task block, as --replaygain logs the
    // loudness it measured; neither is an --info option.
    void verifiesOutputs() {
        const QString library = path(QStringLiteral("verify-library"));
        makeWav(library + QStringLiteral("/one.wav"), 8000, 1, 1.0);
        makeWav(library + QStringLiteral("/two.wav"), 8000, 2, 1.0);
        for (const QString& format : {QStringLiteral("flac"), QStringLiteral("ogg")}) {
            const CliRun done =
                run({QStringLiteral("--format"), format, QStringLiteral("--verify"),
                     QStringLiteral("--replaygain"), QStringLiteral("track"), QStringLiteral("--out"),
                     path(QStringLiteral("verify-") + format), library});
            QVERIFY2(done.exitCode == 0, qPrintable(done.err));
            QCOMPARE(done.out.count(QStringLiteral("Output verified: ")), 2);
            QCOMPARE(done.out.count(QStringLiteral("Loudness: ")), 2);
            QCOMPARE(done.out.count(QStringLiteral("exactly")), format == QStringLiteral("flac") ? 2 : 0);
        }
        const CliRun refused = run({QStringLiteral("--info"), QStringLiteral("--verify"), library});
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.contains(QStringLiteral("--info takes no conversion options")),
                 qPrintable(refused.err));
    }

    // --wav-format picks each of the four codecs, and each output verifies exactly.
    void wavFormats_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("probed");
        QTest::newRow("u8") << QStringLiteral("u8") << QStringLiteral("pcm_u8,44100,2");
        QTest::newRow("s16") << QStringLiteral("s16") << QStringLiteral("pcm_s16le,44100,2");
        QTest::newRow("s24") << QStringLiteral("S24") << QStringLiteral("pcm_s24le,44100,2");
        QTest::newRow("f32") << QStringLiteral("f32") << QStringLiteral("pcm_f32le,44100,2");
    }
    void wavFormats() {
        QFETCH(QString, format);
        QFETCH(QString, probed);
        const QString source = path(QStringLiteral("wav-formats/tone.wav"));
        if (!QFile::exists(source))
            makeWav(source);
        const QString out = path(QStringLiteral("wav-formats/") + format);
        const CliRun done =
            run({QStringLiteral("--format"), QStringLiteral("wav"), QStringLiteral("--wav-format"), format,
                 QStringLiteral("--verify"), QStringLiteral("--out"), out, source});
        QVERIFY2(done.exitCode == 0, qPrintable(done.err));
        QCOMPARE(Probe(out + QStringLiteral("/tone.wav")), probed);
        QCOMPARE(done.out.count(QStringLiteral("exactly")), 1);
    }

    // AAC and ALAC by name into M4A files: the AAC options reach the encoder (a higher bit rate, a
    // higher quality, a bigger file), ALAC keeps the source's depth.
    void m4aByName() {
        const QString source = path(QStringLiteral("m4a/tone.wav"));
        makeWav(source, 48000, 2, 2.0);
        const auto convert = [&](const QString& folder, const QStringList& options) -> qint64 {
            const QString out = path(QStringLiteral("m4a/") + folder);
            const CliRun result = run(options + QStringList{QStringLiteral("--out"), out, source});
            if (result.exitCode != 0)
                qWarning("%s", qPrintable(result.err));
            const QString m4a = out + QStringLiteral("/tone.m4a");
            const QString expected = options.contains(QStringLiteral("alac")) ? QStringLiteral("alac,48000,2")
                                                                              : QStringLiteral("aac,48000,2");
            return result.exitCode == 0 && Probe(m4a) == expected ? QFileInfo(m4a).size() : -1;
        };
        const QString format = QStringLiteral("--format");
        const qint64 low =
            convert(QStringLiteral("low"),
                    {format, QStringLiteral("aac"), QStringLiteral("--bitrate"), QStringLiteral("64")});
        const qint64 high =
            convert(QStringLiteral("high"),
                    {format, QStringLiteral("AAC"), QStringLiteral("--bitrate"), QStringLiteral("256")});
        const qint64 q1 = convert(QStringLiteral("q1"),
                                  {format, QStringLiteral("aac"), QStringLiteral("--vbr"),
                                   QStringLiteral("on"), QStringLiteral("--quality"), QStringLiteral("1")});
        const qint64 q5 = convert(QStringLiteral("q5"),
                                  {format, QStringLiteral("aac"), QStringLiteral("--vbr"),
                                   QStringLiteral("on"), QStringLiteral("--quality"), QStringLiteral("5")});
        const qint64 alac = convert(QStringLiteral("alac"), {format, QStringLiteral("alac")});
        QVERIFY2(low > 0 && high > low, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
        QVERIFY2(q1 > 0 && q5 > q1, qPrintable(QStringLiteral("%1 %2").arg(q1).arg(q5)));
        QVERIFY(alac > high);
    }

    // The user's Config.ini chooses the format; an edited value out of range falls back to its default.
    void usesTheUsersSettings() {
        QDir().mkpath(m_config + QStringLiteral("/Sonavert"));
        QFile ini(m_config + QStringLiteral("/Sonavert/Config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[OUTPUT]\nOutputFormat=4\nSameAsSrc=1\n[OGG]\nFreq=99\nChannel=1\n");
        ini.close();
        const QString source = path(QStringLiteral("settings/in.wav"));
        makeWav(source);
        const CliRun result = run({QStringLiteral("--quiet"), source});
        QFile::remove(ini.fileName());
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(Probe(path(QStringLiteral("settings/in.ogg"))), QStringLiteral("vorbis,44100,1"));
    }

    // A mixed folder converted two at a time gives the same files and the same log as one at a time.
    void jobsChangeNothingButTheSpeed() {
        const QString folder = path(QStringLiteral("jobs/in"));
        makeWav(folder + QStringLiteral("/a.wav"));
        makeWav(folder + QStringLiteral("/b.wav"), 22050, 1, 3);
        makeMp3(folder + QStringLiteral("/c.mp3"));
        makeOgg(folder + QStringLiteral("/d.ogg"));
        std::map<int, QStringList> logs;
        for (int jobs : {1, 2}) {
            const QString out = path(QStringLiteral("jobs/out%1").arg(jobs));
            const CliRun result =
                run({QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("--format"),
                     QStringLiteral("mp3"), QStringLiteral("--out"), out, folder});
            QVERIFY2(result.exitCode == 0, qPrintable(result.err));
            static const QRegularExpression clock(
                QStringLiteral("^\\d+ \\d\\d:\\d\\d:\\d\\d |\\d+\\.\\d\\d"));
            for (QString line : Lines(result.out))
                logs[jobs].append(line.remove(clock).replace(out, QStringLiteral("<out>")));
        }
        QCOMPARE(logs[2], logs[1]);
        const QStringList names = QDir(path(QStringLiteral("jobs/out1"))).entryList(QDir::Files);
        QCOMPARE(names.size(), 4);
        for (const QString& name : names) {
            QFile one(path(QStringLiteral("jobs/out1/") + name));
            QFile two(path(QStringLiteral("jobs/out2/") + name));
            QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
            QVERIFY2(one.readAll() == two.readAll(), qPrintable(name));
        }
    }

    // One long file on three jobs: with --chunked on (the default) the encoder's chunk threads run,
    // with --chunked off the file converts on one thread as before; the FLAC is the same either way.
    void chunkedOffTakesTheSingleStream() {
        const QString source = path(QStringLiteral("chunked/long.wav"));
        QDir().mkpath(path(QStringLiteral("chunked")));
        QVERIFY(
            WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 60, [](int64_t frame, int) {
                const uint64_t x = uint64_t(frame) * 2654435761u;
                return double((x ^ (x >> 13)) % 65536) / 65536.0 - 0.5;
            }));
        std::map<QString, int> mostThreads;
        for (const QString& chunked : {QStringLiteral("on"), QStringLiteral("off")}) {
            QProcess* process =
                start({QStringLiteral("--jobs"), QStringLiteral("3"), QStringLiteral("--chunked"), chunked,
                       QStringLiteral("--format"), QStringLiteral("flac"), QStringLiteral("--compression"),
                       QStringLiteral("8"), QStringLiteral("--out"),
                       path(QStringLiteral("chunked/") + chunked), source});
            const QString tasks = QStringLiteral("/proc/%1/task").arg(process->processId());
            while (!process->waitForFinished(1)) {
                const int threads = int(QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
                mostThreads[chunked] = std::max(mostThreads[chunked], threads);
            }
            QCOMPARE(process->exitCode(), 0);
            delete process;
        }
        // Three chunk workers beside the encoder thread.
        QVERIFY2(mostThreads[QStringLiteral("on")] >= mostThreads[QStringLiteral("off")] + 3,
                 qPrintable(QStringLiteral("%1 %2")
                                .arg(mostThreads[QStringLiteral("on")])
                                .arg(mostThreads[QStringLiteral("off")])));
        QFile on(path(QStringLiteral("chunked/on/long.flac")));
        QFile off(path(QStringLiteral("chunked/off/long.flac")));
        QVERIFY(on.open(QIODevice::ReadOnly) && off.open(QIODevice::ReadOnly));
        QVERIFY(on.readAll() == off.readAll());
    }

    // WMA both ways through the registered component: a WAV to WMA, then --info reads it back.
    void wmaRoundTrip() {
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        QVERIFY(registerComponent(m_config, program + QStringLiteral("/NCTWMAFile2.dll")));

        const QString source = path(QStringLiteral("wma/in.wav"));
        makeWav(source);
        const CliRun convert =
            run({QStringLiteral("--format"), QStringLiteral("wma"), QStringLiteral("--profile"),
                 QStringLiteral("47"), QStringLiteral("--same-as-source"), source});
        QVERIFY2(convert.exitCode == 0, qPrintable(convert.err));
        const CliRun info = run({QStringLiteral("--info"), path(QStringLiteral("wma/in.wma"))});
        QCOMPARE(info.exitCode, 0);
        const QStringList cells = Lines(info.out).value(1).split(u'\t');
        QCOMPARE(cells.value(2), QStringLiteral("WMA"));
        QCOMPARE(cells.value(15), QStringLiteral("44100 Hz"));
        QCOMPARE(cells.value(16), QStringLiteral("2 (Stereo)"));
    }
};

QTEST_GUILESS_MAIN(TestCliConverting)
#include "tst_cli_converting.moc"
