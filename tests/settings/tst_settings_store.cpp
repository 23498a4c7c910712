// The settings store: Config.ini at start-up, after edits by hand, and across a save and a load.
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings' numbers by section and key, as the file names them (a flag as 0 or 1).
int32_t Number(const ConverterSettings& s, const QString& section, const QString& key) {
    const OutputSettings& o = s.output;
    const QString name = section + u'/' + key;
    if (name == QLatin1String("OUTPUT/OutputFormat"))
        return o.outputFormat;
    if (name == QLatin1String("OUTPUT/SameAsSrc"))
        return s.sameAsSource ? 1 : 0;
    if (name == QLatin1String("OUTPUT/Filter"))
        return s.ExtensionFilter & 15;
    if (name == QLatin1String("OUTPUT/FilterOff"))
        return 112 & ~s.ExtensionFilter;
    if (name == QLatin1String("OUTPUT/Jobs"))
        return s.jobs;
    if (name == QLatin1String("OUTPUT/Layout"))
        return s.outputLayout;
    if (name == QLatin1String("OUTPUT/PortableNames"))
        return s.portableNames;
    if (name == QLatin1String("OUTPUT/Existing"))
        return s.existingOutputs;
    if (name == QLatin1String("OUTPUT/Verify"))
        return s.verifyOutputs;
    if (name == QLatin1String("OUTPUT/Loudness"))
        return s.loudness;
    if (name == QLatin1String("OUTPUT/OnFailure"))
        return s.onFailure;
    if (name == QLatin1String("WAV/SubFormat"))
        return o.wavSubFormat;
    if (name == QLatin1String("WAV/Freq"))
        return o.wavRateIndex;
    if (name == QLatin1String("WAV/Channel"))
        return o.wavChannels;
    if (name == QLatin1String("MP3/LameBits"))
        return o.mp3BitrateIndex;
    if (name == QLatin1String("MP3/LameChannel"))
        return o.mp3ChannelMode;
    if (name == QLatin1String("MP3/Freq"))
        return o.mp3RateIndex;
    if (name == QLatin1String("WMA/Profile"))
        return o.wmaProfileIndex;
    if (name == QLatin1String("OGG/Channel"))
        return o.oggChannels;
    if (name == QLatin1String("OGG/Freq"))
        return o.oggRateIndex;
    if (name == QLatin1String("OGG/QualityCompression"))
        return o.oggQuality;
    if (name == QLatin1String("FLAC/Compression"))
        return o.flacCompression;
    if (name == QLatin1String("OPUS/Bitrate"))
        return o.opusBitrate;
    if (name == QLatin1String("OPUS/VBR"))
        return o.opusVbr;
    if (name == QLatin1String("AAC/Bitrate"))
        return o.aacBitrate;
    if (name == QLatin1String("AAC/VBR"))
        return o.aacVbr;
    if (name == QLatin1String("AAC/Quality"))
        return o.aacQuality;
    qFatal("no such key");
}

const QStringList kNumberNames = {QStringLiteral("OUTPUT/OutputFormat"),
                                  QStringLiteral("OUTPUT/SameAsSrc"),
                                  QStringLiteral("OUTPUT/Filter"),
                                  QStringLiteral("OUTPUT/FilterOff"),
                                  QStringLiteral("OUTPUT/Layout"),
                                  QStringLiteral("OUTPUT/PortableNames"),
                                  QStringLiteral("OUTPUT/Existing"),
                                  QStringLiteral("OUTPUT/Verify"),
                                  QStringLiteral("OUTPUT/Loudness"),
                                  QStringLiteral("OUTPUT/OnFailure"),
                                  QStringLiteral("OUTPUT/Jobs"),
                                  QStringLiteral("WAV/SubFormat"),
                                  QStringLiteral("WAV/Freq"),
                                  QStringLiteral("WAV/Channel"),
                                  QStringLiteral("MP3/LameBits"),
                                  QStringLiteral("MP3/LameChannel"),
                                  QStringLiteral("MP3/Freq"),
                                  QStringLiteral("WMA/Profile"),
                                  QStringLiteral("OGG/Channel"),
                                  QStringLiteral("OGG/Freq"),
                                  QStringLiteral("OGG/QualityCompression"),
                                  QStringLiteral("FLAC/Compression"),
                                  QStringLiteral("OPUS/Bitrate"),
                                  QStringLiteral("OPUS/VBR"),
                                  QStringLiteral("AAC/Bitrate"),
                                  QStringLiteral("AAC/VBR"),
                                  QStringLiteral("AAC/Quality")};

int32_t Number(const ConverterSettings& s, const QString& name) {
    return Number(s, name.section(u'/', 0, 0), name.section(u'/', 1));
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home; // HOME and XDG_CONFIG_HOME of this test: the user's own files are never touched
    QString m_config;
    QStringList m_messages;

    SettingsMessage collect() {
        return [this](const QString& text) { m_messages << text; };
    }

    QString configPath() const { return m_config + QStringLiteral("/Sonavert/Config.ini"); }

    bool writeConfig(const QByteArray& content) {
        QDir().mkpath(m_config + QStringLiteral("/Sonavert"));
        QFile file(configPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    QByteArray configContent() const {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QString musicFolder() const { return m_home.path() + QStringLiteral("/Music/"); }

    // Every value away from its default.
    static ConverterSettings Edited() {
        ConverterSettings s;
        s.output.outputFormat = 4;
        s.sameAsSource = true;
        s.ExtensionFilter = 5 | 32; // MP3 off among the first four, FLAC off among the added formats
        s.output.wavSubFormat = 0;
        s.output.wavRateIndex = 3;
        s.output.wavChannels = 1;
        s.output.mp3BitrateIndex = 16;
        s.output.mp3ChannelMode = 4;
        s.output.mp3RateIndex = 9;
        s.output.wmaProfileIndex = 12;
        s.output.oggChannels = 2;
        s.output.oggRateIndex = 8;
        s.output.oggQuality = -1;
        s.output.flacCompression = 8;
        s.output.opusBitrate = 256;
        s.output.opusVbr = 0;
        s.output.aacBitrate = 320;
        s.output.aacVbr = 1;
        s.output.aacQuality = 5;
        s.OutputFolder = QStringLiteral("/srv/out/");
        s.LastFolder = QStringLiteral("/srv/in");
        s.jobs = 3;
        s.outputLayout = ConverterSettings::NameFromTags;
        s.portableNames = true;
        s.existingOutputs = ConverterSettings::SkipUpToDate;
        s.verifyOutputs = true;
        s.loudness = ConverterSettings::ReplayGainAlbum;
        s.onFailure = ConverterSettings::GoOnWithTheNext;
        s.namePattern = QStringLiteral("{artist}/{title}");
        return s;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        m_config = m_home.filePath(QStringLiteral("config"));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    }

    void init() {
        m_messages.clear();
        QDir(m_config).removeRecursively();
        QDir(m_home.filePath(QStringLiteral("Music"))).removeRecursively();
    }

    // No Config.ini: the built-in values, an empty file afterwards, and the first close fills it with
    // every key in its place.
    void firstStart() {
        const ConverterSettings settings = InitialiseSettings(collect());
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(settings.output.outputFormat, 2);
        QCOMPARE(settings.output.mp3BitrateIndex, 11);
        QCOMPARE(settings.output.mp3RateIndex, 0);
        QCOMPARE(settings.output.mp3ChannelMode, 0);
        QCOMPARE(settings.output.wavSubFormat, 1);
        QCOMPARE(settings.output.wmaProfileIndex, 47);
        QCOMPARE(settings.output.oggQuality, 3);
        QCOMPARE(settings.ExtensionFilter, 127); // every format
        QCOMPARE(settings.sameAsSource, 0);
        QCOMPARE(settings.OutputFolder, musicFolder());
        QCOMPARE(settings.LastFolder, QString());
        QVERIFY(QFileInfo(configPath()).isFile());
        QCOMPARE(configContent(), QByteArray());

        QVERIFY(SaveSettings(settings, configPath(), collect()));
        const QByteArray expected =
            "[OUTPUT]\nOutputFormat=2\nSameAsSrc=0\nFilter=15\nDesDir=" + QFile::encodeName(musicFolder()) +
            "\nLastDir=\nJobs=0\nFilterOff=0\nLayout=0\nPortableNames=0\nExisting=0\nVerify=0\nLoudness="
            "0\nOnFailure=0\n"
            "Pattern={albumartist|artist|Unknown Artist}/{album|Unknown Album}/{track:02} - {title|name}\n"
            "[WAV]\nSubFormat=1\nFreq=0\nChannel=0\n"
            "[MP3]\nLameBits=11\nLameChannel=0\nFreq=0\n"
            "[WMA]\nProfile=47\n"
            "[OGG]\nChannel=0\nFreq=0\nQualityCompression=3\n"
            "[FLAC]\nCompression=5\n"
            "[OPUS]\nBitrate=128\nVBR=1\n"
            "[AAC]\nBitrate=192\nVBR=0\nQuality=3\n";
        QCOMPARE(configContent(), expected);
        QCOMPARE(m_messages, QStringList());
    }

    void laterStartLoadsTheFile() {
        QVERIFY(writeConfig("[OUTPUT]\nOutputFormat=4\nDesDir=/srv/out/\n[OGG]\nQualityCompression=-1\n"));
        const ConverterSettings settings = InitialiseSettings(collect());
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(settings.output.outputFormat, 4);
        QCOMPARE(settings.output.oggQuality, -1);
        QCOMPARE(settings.OutputFolder, QStringLiteral("/srv/out/"));
        QCOMPARE(settings.output.mp3BitrateIndex, 11);
    }

    // A file written before FLAC and Opus existed means what it meant: every value it holds loads as it
    // was, and saving it again keeps each of its lines, adding only the new keys after them.
    void fileOfTheFirstFourFormatsLoadsUnchanged() {
        const QByteArray before = "[OUTPUT]\nOutputFormat=3\nSameAsSrc=1\nFilter=9\nDesDir=/srv/out/\n"
                                  "LastDir=/srv/in/\nJobs=2\n"
                                  "[WAV]\nSubFormat=0\nFreq=4\nChannel=1\n"
                                  "[MP3]\nLameBits=16\nLameChannel=3\nFreq=9\n"
                                  "[WMA]\nProfile=12\n"
                                  "[OGG]\nChannel=2\nFreq=8\nQualityCompression=-1\n";
        QVERIFY(writeConfig(before));
        ConverterSettings settings = DefaultSettings();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        const int32_t numbers[] = {settings.output.outputFormat,    settings.sameAsSource,
                                   settings.ExtensionFilter & 15,   settings.jobs,
                                   settings.output.wavSubFormat,    settings.output.wavRateIndex,
                                   settings.output.wavChannels,     settings.output.mp3BitrateIndex,
                                   settings.output.mp3ChannelMode,  settings.output.mp3RateIndex,
                                   settings.output.wmaProfileIndex, settings.output.oggChannels,
                                   settings.output.oggRateIndex,    settings.output.oggQuality};
        QCOMPARE(QList<int32_t>(std::begin(numbers), std::end(numbers)),
                 (QList<int32_t>{3, 1, 9, 2, 0, 4, 1, 16, 3, 9, 12, 2, 8, -1}));
        QCOMPARE(settings.ExtensionFilter, 9 | 16 | 32 | 64);
        QCOMPARE(settings.OutputFolder, QStringLiteral("/srv/out/"));
        QCOMPARE(settings.LastFolder, QStringLiteral("/srv/in/"));

        QVERIFY(SaveSettings(settings, configPath(), collect()));
        QCOMPARE(
            configContent(),
            QByteArray("[OUTPUT]\nOutputFormat=3\nSameAsSrc=1\nFilter=9\nDesDir=/srv/out/\n"
                       "LastDir=/srv/in/\nJobs=2\nFilterOff=0\nLayout=0\nPortableNames=0\n"
                       "Existing=0\nVerify=0\nLoudness=0\nOnFailure=0\nPattern={albumartist|artist|Unknown "
                       "Artist}/{album|Unknown Album}/{track:02} - {title|name}\n"
                       "[WAV]\nSubFormat=0\nFreq=4\nChannel=1\n"
                       "[MP3]\nLameBits=16\nLameChannel=3\nFreq=9\n"
                       "[WMA]\nProfile=12\n"
                       "[OGG]\nChannel=2\nFreq=8\nQualityCompression=-1\n"
                       "[FLAC]\nCompression=5\n"
                       "[OPUS]\nBitrate=128\nVBR=1\n"
                       "[AAC]\nBitrate=192\nVBR=0\nQuality=3\n"));
        QCOMPARE(m_messages, QStringList());
    }

    // The music folder is the one the user's XDG folders name.
    void outputFolderFollowsTheUsersMusicFolder() {
        QVERIFY(QDir().mkpath(m_config));
        QFile dirs(m_config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_MUSIC_DIR=\"$HOME/My Tunes\"\n");
        dirs.close();
        QCOMPARE(DefaultOutputFolder(), m_home.path() + QStringLiteral("/My Tunes/"));
        QCOMPARE(InitialiseSettings(collect()).OutputFolder, m_home.path() + QStringLiteral("/My Tunes/"));
    }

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

    // A filter written before FLAC and Opus existed leaves them on; one that turned them off keeps them
    // off, and the first four keep their bits either way.
    void addedFormatsFilter_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("filter");
        QTest::newRow("written before them") << QByteArray("[OUTPUT]\nFilter=6\n") << (6 | 16 | 32 | 64);
        QTest::newRow("no filter at all") << QByteArray() << 127;
        QTest::newRow("FLAC turned off") << QByteArray("[OUTPUT]\nFilter=6\nFilterOff=16\n") << (6 | 32 | 64);
        QTest::newRow("all off") << QByteArray("[OUTPUT]\nFilter=0\nFilterOff=112\n") << 0;
    }
    void addedFormatsFilter() {
        QFETCH(QByteArray, content);
        QFETCH(int, filter);
        QVERIFY(writeConfig(content));
        ConverterSettings settings = DefaultSettings();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        QCOMPARE(settings.ExtensionFilter, filter);
    }

    void editedNumbers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        const auto row = [](const char* tag, const char* section, const char* key, const char* value,
                            int expected) {
            QTest::newRow(tag) << (QByteArray("[") + section + "]\n" + key + '=' + value + '\n')
                               << QString::fromLatin1(section) + u'/' + QString::fromLatin1(key) << expected;
        };
        row("format in range", "OUTPUT", "OutputFormat", "4", 4);
        row("format 0", "OUTPUT", "OutputFormat", "0", 2);
        row("format 5 (FLAC)", "OUTPUT", "OutputFormat", "5", 5);
        row("format 6 (Opus)", "OUTPUT", "OutputFormat", "6", 6);
        row("format 7 (AAC)", "OUTPUT", "OutputFormat", "7", 7);
        row("format 8 (ALAC)", "OUTPUT", "OutputFormat", "8", 8);
        row("format 9", "OUTPUT", "OutputFormat", "9", 2);
        row("format 16-bit wrap 65540", "OUTPUT", "OutputFormat", "65540", 4);
        row("format 16-bit wrap -65535", "OUTPUT", "OutputFormat", "-65535", 1);
        row("format 32-bit wrap", "OUTPUT", "OutputFormat", "4294967297", 1);
        row("format text", "OUTPUT", "OutputFormat", "abc", 2);
        row("format empty", "OUTPUT", "OutputFormat", "", 2);
        row("format blanks and sign", "OUTPUT", "OutputFormat", "  +3", 3);
        row("format digits then text", "OUTPUT", "OutputFormat", "3abc", 3);
        row("same as source", "OUTPUT", "SameAsSrc", "1", 1);
        row("same as source 2", "OUTPUT", "SameAsSrc", "2", 0);
        row("same as source is 32-bit", "OUTPUT", "SameAsSrc", "65537", 0);
        row("filter", "OUTPUT", "Filter", "7", 7);
        row("filter 16", "OUTPUT", "Filter", "16", 15);
        row("filter negative", "OUTPUT", "Filter", "-1", 15);
        row("added formats off", "OUTPUT", "FilterOff", "48", 48);
        row("added formats off, unknown bit", "OUTPUT", "FilterOff", "128", 0);
        row("added formats off, a first four's bit", "OUTPUT", "FilterOff", "1", 0);
        row("FLAC compression", "FLAC", "Compression", "8", 8);
        row("FLAC compression 9", "FLAC", "Compression", "9", 5);
        row("filter is 32-bit", "OUTPUT", "Filter", "65539", 15);
        row("jobs 16", "OUTPUT", "Jobs", "16", 16);
        row("jobs 17 is automatic", "OUTPUT", "Jobs", "17", 0);
        row("negative jobs are automatic", "OUTPUT", "Jobs", "-1", 0);
        row("sub-format 0", "WAV", "SubFormat", "0", 0);
        row("sub-format 2", "WAV", "SubFormat", "2", 1);
        row("WAV rate 9", "WAV", "Freq", "9", 9);
        row("WAV rate 10", "WAV", "Freq", "10", 0);
        row("WAV rate 16-bit wrap", "WAV", "Freq", "65544", 8);
        row("WAV channels 3", "WAV", "Channel", "3", 0);
        row("WAV channels are 32-bit", "WAV", "Channel", "65538", 0);
        row("bit rate 16", "MP3", "LameBits", "16", 16);
        row("bit rate 17", "MP3", "LameBits", "17", 11);
        row("bit rate negative", "MP3", "LameBits", "-1", 11);
        row("bit rate 12abc", "MP3", "LameBits", "12abc", 12);
        row("MP3 mode 4", "MP3", "LameChannel", "4", 4);
        row("MP3 mode 5", "MP3", "LameChannel", "5", 0);
        row("MP3 rate 8", "MP3", "Freq", "8", 8);
        row("MP3 rate text", "MP3", "Freq", "x8", 0);
        row("profile 12", "WMA", "Profile", "12", 12);
        row("profile 11", "WMA", "Profile", "11", 47);
        row("profile 56", "WMA", "Profile", "56", 47);
        row("profile 16-bit wrap", "WMA", "Profile", "65591", 55);
        row("OGG channels 2", "OGG", "Channel", "2", 2);
        row("OGG channels 3", "OGG", "Channel", "3", 0);
        row("OGG rate with blanks", "OGG", "Freq", " 9 ", 9);
        row("quality -1", "OGG", "QualityCompression", "-1", -1);
        row("quality -2", "OGG", "QualityCompression", "-2", 3);
        row("quality 10", "OGG", "QualityCompression", "10", 10);
        row("quality 11", "OGG", "QualityCompression", "11", 3);
        row("quality 16-bit wrap to -1", "OGG", "QualityCompression", "65535", -1);
        row("Opus bit rate 6", "OPUS", "Bitrate", "6", 6);
        row("Opus bit rate 5", "OPUS", "Bitrate", "5", 128);
        row("Opus bit rate 257", "OPUS", "Bitrate", "257", 128);
        row("Opus VBR 0", "OPUS", "VBR", "0", 0);
        row("Opus VBR 2", "OPUS", "VBR", "2", 1);
        row("AAC bit rate 32", "AAC", "Bitrate", "32", 32);
        row("AAC bit rate 320", "AAC", "Bitrate", "320", 320);
        row("AAC bit rate 31", "AAC", "Bitrate", "31", 192);
        row("AAC bit rate 321", "AAC", "Bitrate", "321", 192);
        row("AAC VBR 1", "AAC", "VBR", "1", 1);
        row("AAC VBR 2", "AAC", "VBR", "2", 0);
        row("AAC quality 1", "AAC", "Quality", "1", 1);
        row("AAC quality 0", "AAC", "Quality", "0", 3);
        row("AAC quality 6", "AAC", "Quality", "6", 3);
        QTest::newRow("names ignore case")
            << QByteArray("[output]\noutputformat = 4\n") << QStringLiteral("OUTPUT/OutputFormat") << 4;
        QTest::newRow("key in the wrong section")
            << QByteArray("[WAV]\nLameBits=3\n") << QStringLiteral("MP3/LameBits") << 11;
    }
    void editedNumbers() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(int, expected);
        QVERIFY(writeConfig(content));
        ConverterSettings settings = Edited();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        QCOMPARE(Number(settings, name), expected);
        QCOMPARE(m_messages, QStringList());
    }

    void editedFolders_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<QString>("lastFolder");
        QTest::newRow("missing") << QByteArray("[OUTPUT]\n") << QString() << QString();
        QTest::newRow("empty") << QByteArray("[OUTPUT]\nDesDir=\nLastDir=\n") << QString() << QString();
        QTest::newRow("without separator") << QByteArray("[OUTPUT]\nDesDir=/srv/out\nLastDir=/srv/in\n")
                                           << QStringLiteral("/srv/out/") << QStringLiteral("/srv/in");
        QTest::newRow("blanks around") << QByteArray("[OUTPUT]\nDesDir=  /srv/a b/  \nLastDir= /srv/c d \n")
                                       << QStringLiteral("/srv/a b/") << QStringLiteral("/srv/c d");
    }
    // A missing or empty output folder is the music folder (an empty one would write into the
    // current folder).
    void editedFolders() {
        QFETCH(QByteArray, content);
        QFETCH(QString, outputFolder);
        QFETCH(QString, lastFolder);
        QVERIFY(writeConfig(content));
        ConverterSettings settings = Edited();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        QCOMPARE(settings.OutputFolder, outputFolder.isEmpty() ? musicFolder() : outputFolder);
        QCOMPARE(settings.LastFolder, lastFolder);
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
                                             "FilterOff=80\n"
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

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
