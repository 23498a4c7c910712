// The settings store at start-up: the first start, a later one, a file of an older version, the
// user's music folder, the added formats' filter, and numbers and folders edited by hand.
#include "tests/settings/settings_store_fixture.h"

#include <QTest>

using namespace settingsstoretest;

// Most tests here write the text of a Config.ini, load it into a ConverterSettings and check the
// fields; several then save and compare the bytes of the file. The comparisons of m_messages with
// an empty list show that neither step reported an error, also for values that were rejected.
class TestSettingsStore : public SettingsStoreFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    // QTest calls init() before every test function and again before each data row, so setUp()
    // runs for each row of the tables below.
    void init() { setUp(); }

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
        QCOMPARE(settings.ExtensionFilter, 255); // every format
        QCOMPARE(settings.sameAsSource, 0);
        QCOMPARE(settings.OutputFolder, musicFolder());
        QCOMPARE(settings.LastFolder, QString());
        // Start-up creates the file but puts nothing in it: the defaults live only in the returned
        // settings until the save below.
        QVERIFY(QFileInfo(configPath()).isFile());
        QCOMPARE(configContent(), QByteArray());

        QVERIFY(SaveSettings(settings, configPath(), collect()));
        // The filter of 255 is split over two keys: Filter holds the low four bits (255 & 15 =
        // 15), and FilterOff the higher bits that are off, here none, so 0. Keys written only once
        // set, such as FreqAsSource or the MP3 VBR, must be missing from this text. The music
        // folder goes through encodeName() because the file is compared as bytes, not as a
        // QString.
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
        // Holds only three keys, so the check of the MP3 bit rate at the end shows that a key the
        // file lacks gets its built-in value, 11, and not zero.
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
        // Listed in the order of the keys in the file, so each number can be matched with its line
        // above. The filter is masked with 15 because the file's Filter=9 speaks only for the
        // first four formats; the whole value is checked separately.
        const int32_t numbers[] = {settings.output.outputFormat,    settings.sameAsSource,
                                   settings.ExtensionFilter & 15,   settings.jobs,
                                   settings.output.wavSubFormat,    settings.output.wavRateIndex,
                                   settings.output.wavChannels,     settings.output.mp3BitrateIndex,
                                   settings.output.mp3ChannelMode,  settings.output.mp3RateIndex,
                                   settings.output.wmaProfileIndex, settings.output.oggChannels,
                                   settings.output.oggRateIndex,    settings.output.oggQuality};
        // The extra parentheses around the braced list keep the preprocessor from taking its
        // commas as separators between macro arguments.
        QCOMPARE(QList<int32_t>(std::begin(numbers), std::end(numbers)),
                 (QList<int32_t>{3, 1, 9, 2, 0, 4, 1, 16, 3, 9, 12, 2, 8, -1}));
        // Without a FilterOff key all four added formats count as on: 9 + 16 + 32 + 64 + 128 =
        // 249.
        QCOMPARE(settings.ExtensionFilter, 9 | 16 | 32 | 64 | 128);
        QCOMPARE(settings.OutputFolder, QStringLiteral("/srv/out/"));
        QCOMPARE(settings.LastFolder, QStringLiteral("/srv/in/"));

        QVERIFY(SaveSettings(settings, configPath(), collect()));
        // New keys of a section that exists go to its end, here between Jobs=2 and [WAV], and the
        // new sections follow the last old one. Filter stays 9 although the loaded value is 249,
        // since the added formats' bits are expressed by FilterOff=0.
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
        // The folder has to be made first: QFile::open() creates a file but not the folder that
        // holds it.
        QVERIFY(QDir().mkpath(m_config));
        QFile dirs(m_config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_MUSIC_DIR=\"$HOME/My Tunes\"\n");
        // Closing flushes the buffered line to disk; before that, DefaultOutputFolder() could find
        // an empty file.
        dirs.close();
        // $HOME is replaced by the test's own home and a separator is added at the end. The next
        // line checks that a first start, with no Config.ini, takes the same folder.
        QCOMPARE(DefaultOutputFolder(), m_home.path() + QStringLiteral("/My Tunes/"));
        QCOMPARE(InitialiseSettings(collect()).OutputFolder, m_home.path() + QStringLiteral("/My Tunes/"));
    }

    // A filter written before FLAC and Opus existed leaves them on; one that turned them off keeps them
    // off, and the first four keep their bits either way.
    void addedFormatsFilter_data() {
        // The expected value is the Filter bits, or 15 without that key, plus those of 16, 32, 64
        // and 128 that FilterOff does not name. With Filter=6 and FilterOff=16 that is 6 + 32 + 64
        // + 128 = 230.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("filter");
        QTest::newRow("written before them")
            << QByteArray("[OUTPUT]\nFilter=6\n") << (6 | 16 | 32 | 64 | 128);
        QTest::newRow("no filter at all") << QByteArray() << 255;
        QTest::newRow("FLAC turned off")
            << QByteArray("[OUTPUT]\nFilter=6\nFilterOff=16\n") << (6 | 32 | 64 | 128);
        // 112 is 16 + 32 + 64, so a file that turned off the three formats it knew still gets the
        // one added after them, bit 128.
        QTest::newRow("written before the other audio")
            << QByteArray("[OUTPUT]\nFilter=0\nFilterOff=112\n") << 128;
        // 240 names all four added bits. The result of 0 is a real choice and must not be taken
        // for a missing filter and replaced by 255.
        QTest::newRow("all off") << QByteArray("[OUTPUT]\nFilter=0\nFilterOff=240\n") << 0;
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
        // Builds a file with a single key and the name under which Number() finds the result:
        // "OUTPUT", "Jobs", "17" becomes "[OUTPUT]", then "Jobs=17", and the name "OUTPUT/Jobs".
        // The value is passed as text so that a row can hold blanks, letters or numbers too large
        // for an int.
        const auto row = [](const char* tag, const char* section, const char* key, const char* value,
                            int expected) {
            QTest::newRow(tag) << (QByteArray("[") + section + "]\n" + key + '=' + value + '\n')
                               << QString::fromLatin1(section) + u'/' + QString::fromLatin1(key) << expected;
        };
        row("format in range", "OUTPUT", "OutputFormat", "4", 4);
        // Formats 1 to 8 are accepted. Anything else gives the default, 2, and not the nearest
        // valid format, as the row for 9 shows.
        row("format 0", "OUTPUT", "OutputFormat", "0", 2);
        row("format 5 (FLAC)", "OUTPUT", "OutputFormat", "5", 5);
        row("format 6 (Opus)", "OUTPUT", "OutputFormat", "6", 6);
        row("format 7 (AAC)", "OUTPUT", "OutputFormat", "7", 7);
        row("format 8 (ALAC)", "OUTPUT", "OutputFormat", "8", 8);
        row("format 9", "OUTPUT", "OutputFormat", "9", 2);
        // This key keeps only the low 16 bits, and the range is checked after that: 65540 is 65536
        // + 4 and loads as 4, -65535 is -65536 + 1 and loads as 1. A check before the cut would
        // give 2 for both.
        row("format 16-bit wrap 65540", "OUTPUT", "OutputFormat", "65540", 4);
        row("format 16-bit wrap -65535", "OUTPUT", "OutputFormat", "-65535", 1);
        // 4294967297 is 2^32 + 1, more than 32 bits hold, and what is left of it is 1.
        row("format 32-bit wrap", "OUTPUT", "OutputFormat", "4294967297", 1);
        row("format text", "OUTPUT", "OutputFormat", "abc", 2);
        row("format empty", "OUTPUT", "OutputFormat", "", 2);
        // Leading blanks and a plus sign are skipped, and reading stops at the first character
        // that is no digit, so "3abc" in the next row is 3 and not an error.
        row("format blanks and sign", "OUTPUT", "OutputFormat", "  +3", 3);
        row("format digits then text", "OUTPUT", "OutputFormat", "3abc", 3);
        row("same as source", "OUTPUT", "SameAsSrc", "1", 1);
        row("same as source 2", "OUTPUT", "SameAsSrc", "2", 0);
        // Unlike the format, this key is not cut to 16 bits: 65537 would then be 1, but it is
        // judged whole, is out of range and gives 0.
        row("same as source is 32-bit", "OUTPUT", "SameAsSrc", "65537", 0);
        row("filter", "OUTPUT", "Filter", "7", 7);
        // A filter outside 0 to 15 is dropped as a whole and not masked: 16 & 15 would leave no
        // format at all, while the default, 15, keeps the first four on.
        row("filter 16", "OUTPUT", "Filter", "16", 15);
        row("filter negative", "OUTPUT", "Filter", "-1", 15);
        // 48 is 16 + 32, two of the added formats. A bit outside 16 to 128, whether 256 or 1,
        // turns nothing off, so FilterOff cannot reach the formats that Filter governs.
        row("added formats off", "OUTPUT", "FilterOff", "48", 48);
        row("added formats off, the other audio", "OUTPUT", "FilterOff", "128", 128);
        row("added formats off, unknown bit", "OUTPUT", "FilterOff", "256", 0);
        row("added formats off, a first four's bit", "OUTPUT", "FilterOff", "1", 0);
        row("FLAC compression", "FLAC", "Compression", "8", 8);
        row("FLAC compression 9", "FLAC", "Compression", "9", 5);
        // 65539 would be 3 when cut to 16 bits; read whole it is out of range and gives 15.
        row("filter is 32-bit", "OUTPUT", "Filter", "65539", 15);
        row("jobs 16", "OUTPUT", "Jobs", "16", 16);
        // 16 is the most that is accepted. 17 falls back to 0, the automatic choice, and is not
        // lowered to 16.
        row("jobs 17 is automatic", "OUTPUT", "Jobs", "17", 0);
        row("negative jobs are automatic", "OUTPUT", "Jobs", "-1", 0);
        row("sub-format 0", "WAV", "SubFormat", "0", 0);
        row("sub-format 1", "WAV", "SubFormat", "1", 1);
        row("sub-format 2 is 24-bit", "WAV", "SubFormat", "2", 2);
        row("sub-format 3 is float", "WAV", "SubFormat", "3", 3);
        row("sub-format 4", "WAV", "SubFormat", "4", 1);
        // 65539 is 65536 + 3, so the cut to 16 bits yields the valid sub-format 3, while a plain 4
        // in the row above falls back to 1.
        row("sub-format 16-bit wrap", "WAV", "SubFormat", "65539", 3);
        row("WAV rate 9", "WAV", "Freq", "9", 9);
        row("WAV rate 10", "WAV", "Freq", "10", 0);
        row("WAV rate 16-bit wrap", "WAV", "Freq", "65544", 8);
        row("WAV channels 3", "WAV", "Channel", "3", 0);
        // The channels are read whole, though the rate two rows above is cut to 16 bits: 65538 is
        // not taken as 2 but rejected.
        row("WAV channels are 32-bit", "WAV", "Channel", "65538", 0);
        row("bit rate 16", "MP3", "LameBits", "16", 16);
        row("bit rate 17", "MP3", "LameBits", "17", 11);
        row("bit rate negative", "MP3", "LameBits", "-1", 11);
        row("bit rate 12abc", "MP3", "LameBits", "12abc", 12);
        row("MP3 mode 4", "MP3", "LameChannel", "4", 4);
        row("MP3 mode 5", "MP3", "LameChannel", "5", 0);
        row("MP3 rate 8", "MP3", "Freq", "8", 8);
        // Here the text comes first, so no number is read and the default 0 applies; digits after
        // it are not searched for, in contrast to "12abc" above.
        row("MP3 rate text", "MP3", "Freq", "x8", 0);
        row("profile 12", "WMA", "Profile", "12", 12);
        // Valid profiles run from 12 to 55, so both 11 and 56 give the default, 47. In the wrap
        // row 65591 is 65536 + 55 and lands on the upper end.
        row("profile 11", "WMA", "Profile", "11", 47);
        row("profile 56", "WMA", "Profile", "56", 47);
        row("profile 16-bit wrap", "WMA", "Profile", "65591", 55);
        row("OGG channels 2", "OGG", "Channel", "2", 2);
        row("OGG channels 3", "OGG", "Channel", "3", 0);
        row("OGG rate with blanks", "OGG", "Freq", " 9 ", 9);
        row("quality -1", "OGG", "QualityCompression", "-1", -1);
        // The range is -1 to 10, so -1 is a setting and not a mark for an error; -2 and 11 give
        // the default, 3.
        row("quality -2", "OGG", "QualityCompression", "-2", 3);
        row("quality 10", "OGG", "QualityCompression", "10", 10);
        row("quality 11", "OGG", "QualityCompression", "11", 3);
        // The 16 bits are read as a signed number, which makes 65535 equal to -1; taken as
        // unsigned it would be out of range and give 3.
        row("quality 16-bit wrap to -1", "OGG", "QualityCompression", "65535", -1);
        row("Opus bit rate 6", "OPUS", "Bitrate", "6", 6);
        row("Opus bit rate 5", "OPUS", "Bitrate", "5", 128);
        row("Opus bit rate 257", "OPUS", "Bitrate", "257", 128);
        row("Opus VBR 0", "OPUS", "VBR", "0", 0);
        // A switch takes 0 or 1, and another number gives the default of its own key: 1 for Opus,
        // but 0 for AAC, whose row with the same value 2 is further down.
        row("Opus VBR 2", "OPUS", "VBR", "2", 1);
        row("AAC bit rate 32", "AAC", "Bitrate", "32", 32);
        row("AAC bit rate 320", "AAC", "Bitrate", "320", 320);
        // 31 and 321 lie just outside the range of 32 to 320. Both give 192, so neither is moved
        // to the nearer end.
        row("AAC bit rate 31", "AAC", "Bitrate", "31", 192);
        row("AAC bit rate 321", "AAC", "Bitrate", "321", 192);
        row("AAC VBR 1", "AAC", "VBR", "1", 1);
        row("AAC VBR 2", "AAC", "VBR", "2", 0);
        row("AAC quality 1", "AAC", "Quality", "1", 1);
        row("AAC quality 0", "AAC", "Quality", "0", 3);
        row("AAC quality 6", "AAC", "Quality", "6", 3);
        row("WAV rate as source", "WAV", "FreqAsSource", "1", 1);
        row("WAV rate as source 2", "WAV", "FreqAsSource", "2", 0);
        row("WAV channels as source", "WAV", "ChannelAsSource", "1", 1);
        row("OGG rate as source", "OGG", "FreqAsSource", "1", 1);
        row("OGG channels as source", "OGG", "ChannelAsSource", "1", 1);
        row("OGG channels as source -1", "OGG", "ChannelAsSource", "-1", 0);
        // These two rows are written out because row() uses the same spelling and section for the
        // file and for the name looked up, and here they differ.
        QTest::newRow("names ignore case")
            << QByteArray("[output]\noutputformat = 4\n") << QStringLiteral("OUTPUT/OutputFormat") << 4;
        // The key is looked up only under its own section, so the 3 under [WAV] is ignored and the
        // MP3 bit rate keeps its default, 11.
        QTest::newRow("key in the wrong section")
            << QByteArray("[WAV]\nLameBits=3\n") << QStringLiteral("MP3/LameBits") << 11;
    }

    // The source's rate and channels live in keys of their own, written once set and then kept, so a
    // file without them saves as it always did (firstStart) and an older program reads it as before.
    void asSourceKeysAreWrittenOnceSet() {
        // One flag is missing from the file and the other is present and on, so the two changes
        // below cover both cases: adding a key once it is set, and keeping a key that is cleared.
        QVERIFY(writeConfig("[WAV]\nFreq=8\n[OGG]\nChannelAsSource=1\n"));
        ConverterSettings settings = Edited();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        QCOMPARE(settings.output.wavRateIndex, 8);
        QCOMPARE(settings.output.wavRateAsSource, 0);
        QCOMPARE(settings.output.oggChannelsAsSource, 1);
        settings.output.wavRateAsSource = 1;
        settings.output.oggChannelsAsSource = 0;
        QVERIFY(SaveSettings(settings, configPath(), collect()));
        const QByteArray saved = configContent();
        QVERIFY2(saved.contains("FreqAsSource=1\n"), saved.constData());
        QCOMPARE(saved.count("FreqAsSource"), 1);    // OGG's is at its default and was not in the file
        QCOMPARE(saved.count("ChannelAsSource"), 1); // WAV's likewise; OGG's was: kept, cleared
        QVERIFY2(saved.contains("ChannelAsSource=0\n"), saved.constData());
        ConverterSettings again = Edited();
        QVERIFY(LoadSettings(again, configPath(), collect()));
        QCOMPARE(again.output.wavRateAsSource, 1);
        // The chosen rate index is stored next to the flag and not replaced by it, so turning the
        // flag off later brings back rate 8.
        QCOMPARE(again.output.wavRateIndex, 8);
        QCOMPARE(again.output.oggChannelsAsSource, 0);
        QCOMPARE(m_messages, QStringList());
    }

    void editedNumbers() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(int, expected);
        QVERIFY(writeConfig(content));
        // Starting from edited values, such as 3 jobs, means that an expected default has to come
        // from LoadSettings(): if a rejected "17" merely left the field alone, it would still be 3
        // and not 0. Starting from DefaultSettings() would hide that.
        ConverterSettings settings = Edited();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        QCOMPARE(Number(settings, name), expected);
        QCOMPARE(m_messages, QStringList());
    }

    void editedFolders_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<QString>("lastFolder");
        // An empty expected output folder stands for the music folder, which editedFolders() puts
        // in. An empty last folder is expected as it is.
        QTest::newRow("missing") << QByteArray("[OUTPUT]\n") << QString() << QString();
        QTest::newRow("empty") << QByteArray("[OUTPUT]\nDesDir=\nLastDir=\n") << QString() << QString();
        // Only the output folder gets a separator at its end; the last folder stays as written.
        QTest::newRow("without separator") << QByteArray("[OUTPUT]\nDesDir=/srv/out\nLastDir=/srv/in\n")
                                           << QStringLiteral("/srv/out/") << QStringLiteral("/srv/in");
        // Blanks at both ends are cut, those inside a name are kept.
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

    void mp3ChoicesAreWrittenOnceSet_data() {
        QTest::addColumn<QByteArray>("mp3Section"); // the file's [MP3] lines after Freq
        QTest::addColumn<QList<int32_t>>("loaded"); // VBR, quality, ID3 version
        QTest::addColumn<QList<int32_t>>("chosen"); // what the user then picks
        QTest::addColumn<QByteArray>("saved");      // the [MP3] lines after Freq that saving leaves
        using L = QList<int32_t>;
        // 0, 2 and 4 are the defaults. Saving them into a file without the keys adds nothing, so
        // the expected text is empty.
        QTest::newRow("older file, nothing chosen")
            << QByteArray() << L{0, 2, 4} << L{0, 2, 4} << QByteArray();
        QTest::newRow("older file, V0 and ID3v2.3")
            << QByteArray() << L{0, 2, 4} << L{1, 0, 3} << QByteArray("VBR=1\nVBRQuality=0\nID3Version=3\n");
        // Once in the file, the keys are rewritten even at their defaults. If saving skipped them,
        // the old VBR=1 would stay and undo the user's choice at the next start.
        QTest::newRow("back to the defaults")
            << QByteArray("VBR=1\nVBRQuality=7\nID3Version=3\n") << L{1, 7, 3} << L{0, 2, 4}
            << QByteArray("VBR=0\nVBRQuality=2\nID3Version=4\n");
        // Each rejected value loads as its default, and because the keys are present, saving
        // replaces the bad numbers although nothing was chosen.
        QTest::newRow("values out of range")
            << QByteArray("VBR=2\nVBRQuality=10\nID3Version=2\n") << L{0, 2, 4} << L{0, 2, 4}
            << QByteArray("VBR=0\nVBRQuality=2\nID3Version=4\n");
    }
    // The mode, quality and tag version stay out of a file until they are chosen, so a file an older
    // version wrote keeps its lines; once in the file they follow every choice.
    void mp3ChoicesAreWrittenOnceSet() {
        QFETCH(QByteArray, mp3Section);
        QFETCH(QList<int32_t>, loaded);
        QFETCH(QList<int32_t>, chosen);
        QFETCH(QByteArray, saved);
        QVERIFY(writeConfig("[MP3]\nLameBits=13\nLameChannel=2\nFreq=8\n" + mp3Section));
        ConverterSettings settings = DefaultSettings();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        // A reference, so the choices made through it below land in the settings that are saved.
        OutputSettings& o = settings.output;
        QCOMPARE((QList<int32_t>{o.mp3BitrateIndex, o.mp3ChannelMode, o.mp3RateIndex}),
                 (QList<int32_t>{13, 2, 8}));
        QCOMPARE((QList<int32_t>{o.mp3Vbr, o.mp3VbrQuality, o.mp3Id3Version}), loaded);
        o.mp3Vbr = chosen[0];
        o.mp3VbrQuality = chosen[1];
        o.mp3Id3Version = chosen[2];
        QVERIFY(SaveSettings(settings, configPath(), collect()));
        const QByteArray content = configContent();
        // Cuts the [MP3] section out of the whole file. The search for a line break followed by a
        // bracket finds the start of the next section, and the + 1 keeps the line break that ends
        // the last MP3 line. This needs a section after [MP3]: with none, indexOf() gives -1, the
        // length becomes 0 and the comparison fails.
        QByteArray section = content.mid(content.indexOf("[MP3]\n"));
        section.truncate(section.indexOf("\n[") + 1);
        QCOMPARE(section, "[MP3]\nLameBits=13\nLameChannel=2\nFreq=8\n" + saved);
        ConverterSettings reloaded = DefaultSettings();
        QVERIFY(LoadSettings(reloaded, configPath(), collect()));
        const OutputSettings& r = reloaded.output;
        QCOMPARE((QList<int32_t>{r.mp3Vbr, r.mp3VbrQuality, r.mp3Id3Version}), chosen);
        QCOMPARE(m_messages, QStringList());
    }

    // The rules for devices stay out of a file until chosen; edited values outside their ranges fall
    // back to no limit.
    void deviceRulesAreWrittenOnceSet() {
        QVERIFY(writeConfig("[OUTPUT]\nLayout=1\n"));
        ConverterSettings settings = DefaultSettings();
        QVERIFY(LoadSettings(settings, configPath(), collect()));
        // The cast gives both sides the same type, which QCOMPARE requires; an enumerator would
        // not match the integer field.
        QCOMPARE(settings.lossySources, int(ConverterSettings::ConvertLossy));
        QCOMPARE((QList<int32_t>{settings.output.maxSampleRate, settings.output.maxBits,
                                 settings.output.maxCoverSize}),
                 (QList<int32_t>{0, 0, 0}));
        QVERIFY(settings.copyAlso.isEmpty() && !settings.writePlaylists);
        QVERIFY(SaveSettings(settings, configPath(), collect()));
        // Saving untouched defaults must add none of these six keys.
        for (const char* key : {"Lossy=", "MaxRate=", "MaxBits=", "CoverSize=", "CopyAlso=", "Playlists="})
            QVERIFY2(!configContent().contains(key), configContent().constData());

        settings.lossySources = ConverterSettings::CopyLossy;
        settings.output.maxSampleRate = 48000;
        settings.output.maxBits = 16;
        settings.output.maxCoverSize = 600;
        settings.copyAlso = QStringLiteral("*.pdf,*.txt");
        settings.writePlaylists = true;
        QVERIFY(SaveSettings(settings, configPath(), collect()));
        const QByteArray saved = configContent();
        // The line break at the end of each text makes the whole value count: without it,
        // "MaxBits=16" would also be found in "MaxBits=160".
        for (const char* line : {"Lossy=1\n", "MaxRate=48000\n", "MaxBits=16\n", "CoverSize=600\n",
                                 "CopyAlso=*.pdf,*.txt\n", "Playlists=1\n"})
            QVERIFY2(saved.contains(line), saved.constData());
        ConverterSettings again = DefaultSettings();
        QVERIFY(LoadSettings(again, configPath(), collect()));
        QCOMPARE(again.lossySources, int(ConverterSettings::CopyLossy));
        QCOMPARE(
            (QList<int32_t>{again.output.maxSampleRate, again.output.maxBits, again.output.maxCoverSize}),
            (QList<int32_t>{48000, 16, 600}));
        QCOMPARE(again.copyAlso, QStringLiteral("*.pdf,*.txt"));
        QVERIFY(again.writePlaylists);

        // Five values that are rejected, not adjusted: MaxBits=20 does not become 16, nor is
        // MaxRate=4000 raised to an allowed rate. Lossy=2 gives 0, which converts lossy sources,
        // and Playlists=3 counts as off and not as true. The check of m_messages below shows that
        // this happens without a message.
        QVERIFY(writeConfig("[OUTPUT]\nLossy=2\nMaxRate=4000\nMaxBits=20\nCoverSize=8\nPlaylists=3\n"));
        ConverterSettings edited = DefaultSettings();
        QVERIFY(LoadSettings(edited, configPath(), collect()));
        QCOMPARE((QList<int32_t>{edited.lossySources, edited.output.maxSampleRate, edited.output.maxBits,
                                 edited.output.maxCoverSize, int32_t(edited.writePlaylists)}),
                 (QList<int32_t>{0, 0, 0, 0, 0}));
        QCOMPARE(m_messages, QStringList());
    }
};

// Runs with a QCoreApplication, so these tests need no display; a test that creates widgets would
// need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
