// The settings store across a save and a load, keeping the rest of the file, and when Config.ini
// cannot be read or its folder cannot be made.
#include "tests/settings/settings_store_fixture.h"

#include <QTest>

using namespace settingsstoretest;

class TestSettingsSaving : public SettingsStoreFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }

    void roundTrip_data() {
        QTest::addColumn<bool>("highest");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<QString>("lastFolder");
        QTest::newRow("spaces and other scripts")
            << true << QStringLiteral("/home/ü ser/Música ☺/日本語 folder/")
            << QStringLiteral("/srv/a b; c=d");
        const QString deep = QStringLiteral("/deep") + QStringLiteral("/level with spaces é").repeated(200);
        QTest::newRow("long paths") << false << deep + u'/' << deep;
        QTest::newRow("quotes and brackets")
            << true << QStringLiteral("/\"quoted\"/[x]/") << QStringLiteral("'a'");
    }

    // Every key, away from its default, comes back as it was saved; the numbers at the ends of their
    // ranges too.
    void roundTrip() {
        QFETCH(bool, highest);
        QFETCH(QString, outputFolder);
        QFETCH(QString, lastFolder);
        ConverterSettings saved = Edited();
        if (!highest) {
            saved.output.outputFormat = 1;
            saved.ExtensionFilter = 0;
            saved.output.wmaProfileIndex = 55;
            saved.output.oggQuality = 10;
            saved.output.mp3BitrateIndex = 0;
            saved.output.opusBitrate = 6;
            saved.output.aacBitrate = 32;
            saved.output.aacQuality = 1;
            saved.jobs = 16;
        }
        saved.OutputFolder = outputFolder;
        saved.LastFolder = lastFolder;
        QVERIFY(writeConfig(QByteArray()));
        QVERIFY(SaveSettings(saved, configPath(), collect()));

        ConverterSettings loaded = DefaultSettings();
        QVERIFY(LoadSettings(loaded, configPath(), collect()));
        QCOMPARE(m_messages, QStringList());
        for (const QString& name : kNumberNames)
            QCOMPARE(Number(loaded, name), Number(saved, name));
        QCOMPARE(loaded.OutputFolder, outputFolder);
        QCOMPARE(loaded.LastFolder, lastFolder);
        QCOMPARE(loaded.namePattern, saved.namePattern);
    }

    // What else the file holds survives a save: comments, other sections, other keys, their order.
    void saveKeepsTheRestOfTheFile() {
        QVERIFY(writeConfig("; written by hand\n"
                            "[Output]\n"
                            "outputformat = 1\n"
                            "Extra=keep me\n"
                            "\n"
                            "[Plugins]\n"
                            "Name=Caf\xE9\n"));
        QVERIFY(SaveSettings(Edited(), configPath(), collect()));
        QCOMPARE(configContent(), QByteArray("; written by hand\n"
                                             "[Output]\n"
                                             "outputformat=4\n"
                                             "Extra=keep me\n"
                                             "SameAsSrc=1\n"
                                             "Filter=5\n"
                                             "DesDir=/srv/out/\n"
                                             "LastDir=/srv/in\n"
                                             "Jobs=3\n"
                                             "FilterOff=208\n"
                                             "Layout=2\n"
                                             "PortableNames=1\n"
                                             "Existing=1\n"
                                             "Verify=1\n"
                                             "Loudness=2\n"
                                             "OnFailure=1\n"
                                             "Pattern={artist}/{title}\n"
                                             "\n"
                                             "[Plugins]\n"
                                             "Name=Caf\xE9\n"
                                             "[WAV]\nSubFormat=0\nFreq=3\nChannel=1\n"
                                             "[MP3]\nLameBits=16\nLameChannel=4\nFreq=9\n"
                                             "[WMA]\nProfile=12\n"
                                             "[OGG]\nChannel=2\nFreq=8\nQualityCompression=-1\n"
                                             "[FLAC]\nCompression=8\n"
                                             "[OPUS]\nBitrate=256\nVBR=0\n"
                                             "[AAC]\nBitrate=320\nVBR=1\nQuality=5\n"));
        QCOMPARE(m_messages, QStringList());
    }

    // "Chunked" is on when a file does not hold it (every file of before), and is written only once it
    // was turned off, so such a file is saved as it was; once there, it stays, whatever its value.
    void chunkedKey_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("a file of before") << QByteArray("[OUTPUT]\nJobs=2\n") << true << true << QByteArray();
        QTest::newRow("turned off") << QByteArray("[OUTPUT]\nJobs=2\n") << true << false
                                    << QByteArray("Chunked=0\n");
        QTest::newRow("off in the file")
            << QByteArray("[OUTPUT]\nChunked=0\n") << false << false << QByteArray("Chunked=0\n");
        QTest::newRow("turned on again")
            << QByteArray("[OUTPUT]\nChunked=0\n") << false << true << QByteArray("Chunked=1\n");
        QTest::newRow("out of range")
            << QByteArray("[OUTPUT]\nChunked=7\n") << true << true << QByteArray("Chunked=1\n");
    }
    void chunkedKey() {
        QFETCH(QByteArray, file);
        QFETCH(bool, loaded);
        QFETCH(bool, saved);
        QFETCH(QByteArray, line);
        QVERIFY(writeConfig(file));
        ConverterSettings settings = DefaultSettings();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        QCOMPARE(settings.chunked, loaded);
        settings.chunked = saved;
        QVERIFY(SaveSettings(settings, configPath(), collect()));
        const QByteArray content = configContent();
        if (line.isEmpty())
            QVERIFY2(!content.contains("Chunked"), content.constData());
        else
            QVERIFY2(content.contains("\n" + line), content.constData());
        ConverterSettings again = DefaultSettings();
        QVERIFY(LoadSettings(again, configPath(), collect()));
        QCOMPARE(again.chunked, saved);
        QCOMPARE(m_messages, QStringList());
    }

    // A Config.ini that cannot be read (here a folder in its place) gives the defaults and says so; a
    // save would lose its content, so it is left alone and the save says so too.
    void unreadableFile() {
        QVERIFY(QDir().mkpath(configPath()));
        ConverterSettings settings = Edited();
        QVERIFY(!LoadSettings(settings, configPath(), collect()));
        QCOMPARE(m_messages, QStringList{QStringLiteral("An Error Occurred while loading settings!")});
        ConverterSettings defaults = DefaultSettings();
        for (const QString& name : kNumberNames)
            QCOMPARE(Number(settings, name), Number(defaults, name));
        QCOMPARE(settings.OutputFolder, musicFolder());

        m_messages.clear();
        QVERIFY(!SaveSettings(Edited(), configPath(), collect()));
        QCOMPARE(m_messages, QStringList{QStringLiteral("An error occurred while saving settings!")});
        QVERIFY(QFileInfo(configPath()).isDir());
    }

    // The settings folder cannot be made (a file stands where XDG_CONFIG_HOME points): the start-up
    // says so and goes on with the defaults; the save at close fails with its message.
    void folderCannotBeCreated() {
        QFile blocker(m_config);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const ConverterSettings settings = InitialiseSettings(collect());
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("Fail to create folder %1/Sonavert !!").arg(m_config)});
        QCOMPARE(settings.output.outputFormat, 2);
        QCOMPARE(settings.OutputFolder, musicFolder());

        m_messages.clear();
        QVERIFY(!SaveSettings(settings, ConfigFilePath(), collect()));
        QCOMPARE(m_messages, QStringList{QStringLiteral("An error occurred while saving settings!")});
        QFile::remove(m_config);
    }

    // A folder name with a line break would split its line and plant keys: it is not written, the
    // save says so, and everything else is still saved.
    void folderWithLineBreak() {
        QVERIFY(writeConfig("[OUTPUT]\nDesDir=/srv/old/\n"));
        ConverterSettings settings = Edited();
        settings.OutputFolder = QStringLiteral("/srv/a\n[WMA]\nProfile=99/");
        QVERIFY(!SaveSettings(settings, configPath(), collect()));
        QCOMPARE(m_messages, QStringList{QStringLiteral("An error occurred while saving settings!")});

        m_messages.clear();
        ConverterSettings loaded = DefaultSettings();
        QVERIFY(LoadSettings(loaded, configPath(), collect()));
        QCOMPARE(loaded.OutputFolder, QStringLiteral("/srv/old/"));
        QCOMPARE(loaded.output.wmaProfileIndex, 12);
        QCOMPARE(loaded.output.outputFormat, 4);
        QCOMPARE(configContent().count("[WMA]"), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingsSaving)
#include "tst_settings_saving.moc"
