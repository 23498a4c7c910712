// The status bar's description of the output settings, including the WMA line that the real WMA
// component describes.
#include "engine/formats/wma/wma_components.h"
#include "engine/program_folder.h"
#include "platform/component_registry/component_registry.h"
#include "settings/format_summary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings a row describes: `rate` and `channels` go to the fields of `format`.
OutputSettings Settings(int format, int subFormat, int bitrate, int rate, int channels, int quality) {
    // Fields that no parameter sets keep their defaults. The WMA row of summaries_data() relies on
    // this: its profile 47 comes from here.
    OutputSettings s;
    s.outputFormat = format;
    s.wavSubFormat = subFormat;
    s.mp3BitrateIndex = bitrate;
    s.oggQuality = quality;
    // One number goes to all three formats, since only the chosen format's field shows in the
    // text. Rate 8 reads as 44100 Hz in the MP3, WAV and OGG rows alike.
    s.wavRateIndex = s.mp3RateIndex = s.oggRateIndex = rate;
    s.wavChannels = s.mp3ChannelMode = s.oggChannels = channels;
    return s;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, each once per row of its _data slot.
// The order matters: summaries() expects no WMA writer yet, and wmaFromTheComponent() registers
// one. A case that needs an empty registry belongs before the latter.
class TestFormatSummary : public QObject {
    Q_OBJECT

    QTemporaryDir m_home; // HOME and XDG_CONFIG_HOME: the component registry and Config.ini of this test

private slots:
    // Runs before all other slots, so the registry is looked up under m_home from the first
    // summary on. If the folder can't be made, the failure here keeps the other slots from
    // running.
    void initTestCase() {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    }

    // Each row streams its values in the order of these columns, which is also the order of the
    // parameters of Settings(). QFETCH finds a column by name and needs the same type, so a
    // renamed or retyped column must change in both places.
    void summaries_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("subFormat");
        QTest::addColumn<int>("bitrate");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("expected");
        // Bitrate, rate and channels are table positions, not amounts: 11 reads as 128 kbps, and 0
        // as automatic for rate and channels.
        QTest::newRow("defaults") << 2 << 1 << 11 << 0 << 0 << 3
                                  << QStringLiteral(
                                         "MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
        // The first bitrate and the lowest fixed rate. Both numbers are padded on the left, the
        // bitrate to three places and the rate to five, so the double spaces in the expected text
        // count.
        QTest::newRow("MP3 lowest, mono")
            << 2 << 1 << 0 << 1 << 1 << 3 << QStringLiteral("MP3:  CBR   8 kbps;  8000 Hz; Mono;");
        // The last positions of both tables, 16 for 320 kbps and 9 for 48000 Hz; a bound set one
        // too low would turn them into defaults.
        QTest::newRow("MP3 highest, stereo")
            << 2 << 1 << 16 << 9 << 2 << 3 << QStringLiteral("MP3:  CBR 320 kbps; 48000 Hz; Stereo;");
        QTest::newRow("MP3 joint stereo")
            << 2 << 1 << 12 << 8 << 3 << 3 << QStringLiteral("MP3:  CBR 160 kbps; 44100 Hz; Joint Stereo;");
        QTest::newRow("MP3 dual channel")
            << 2 << 1 << 9 << 0 << 4 << 3
            << QStringLiteral("MP3:  CBR  96 kbps; Automatic Frequency; Dual Channel;");
        // No semicolon follows the sample format, unlike the parts after it. The bitrate of 11 has
        // no effect on a WAV row.
        QTest::newRow("WAV unsigned 8 bit")
            << 1 << 0 << 11 << 0 << 0 << 3
            << QStringLiteral("WAV:  Unsigned 8 bit PCM Automatic Frequency; Automatic Channel;");
        QTest::newRow("WAV signed 16 bit at 44100")
            << 1 << 1 << 11 << 8 << 2 << 3 << QStringLiteral("WAV:  Signed 16 bit PCM 44100 Hz; Stereo;");
        QTest::newRow("WAV at 11025 mono")
            << 1 << 1 << 11 << 2 << 1 << 3 << QStringLiteral("WAV:  Signed 16 bit PCM 11025 Hz; Mono;");
        QTest::newRow("WAV signed 24 bit at 48000")
            << 1 << 2 << 11 << 9 << 2 << 3 << QStringLiteral("WAV:  Signed 24 bit PCM 48000 Hz; Stereo;");
        QTest::newRow("WAV 32 bit float")
            << 1 << 3 << 11 << 0 << 1 << 3
            << QStringLiteral("WAV:  32 bit Float PCM Automatic Frequency; Mono;");
        // Quality is shown as a tenth of the stored number: -1 gives -0.1, 3 gives 0.3 and 10
        // gives 1.0.
        QTest::newRow("OGG quality -1")
            << 4 << 1 << 11 << 0 << 0 << -1
            << QStringLiteral("OGG: Automatic Frequency; Automatic Channel; Quality : -0.1;");
        QTest::newRow("OGG at 8000 mono, quality 10")
            << 4 << 1 << 11 << 1 << 1 << 10 << QStringLiteral("OGG:  8000 Hz; Mono; Quality : 1.0;");
        QTest::newRow("OGG at 44100 stereo")
            << 4 << 1 << 11 << 8 << 2 << 3 << QStringLiteral("OGG: 44100 Hz; Stereo; Quality : 0.3;");
        // Values only an edited file can hold read as the store would load them, never past a table.
        QTest::newRow("MP3 out of range")
            << 2 << 1 << 40 << 99 << 7 << 3
            << QStringLiteral("MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
        // Each bad value falls back on its own: sub-format 5 to 1, rate -3 to 0 and channels 9 to
        // 0. The result is the default, not the nearest valid entry, which for 5 would be the 32
        // bit float.
        QTest::newRow("WAV out of range")
            << 1 << 5 << -1 << -3 << 9 << 3
            << QStringLiteral("WAV:  Signed 16 bit PCM Automatic Frequency; Automatic Channel;");
        // Rate 10 is the first past the table. Channels 3 is valid for MP3, where it means joint
        // stereo, but not for OGG, so the limit depends on the format.
        QTest::newRow("OGG out of range")
            << 4 << 1 << 11 << 10 << 3 << 42
            << QStringLiteral("OGG: Automatic Frequency; Automatic Channel; Quality : 0.3;");
        // A format code outside the known ones is described as MP3, with the MP3 fields of the
        // row.
        QTest::newRow("unknown format")
            << 9 << 1 << 11 << 0 << 0 << 3
            << QStringLiteral("MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
        // With no component registered there is no text for the profile, so only its number is
        // shown.
        QTest::newRow("WMA without a writer")
            << 3 << 1 << 11 << 0 << 0 << 3 << QStringLiteral("WMA:  Profile 47");
    }
    void summaries() {
        QFETCH(int, format);
        QFETCH(int, subFormat);
        QFETCH(int, bitrate);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, quality);
        QFETCH(QString, expected);
        QCOMPARE(FormatSummary(Settings(format, subFormat, bitrate, rate, channels, quality)), expected);
    }

    void fromConfigFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << QByteArray()
                                    << QStringLiteral(
                                           "MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
        // OutputFormat has to be given, since without it the default MP3 would be described and
        // the OGG key would not show.
        QTest::newRow("OGG at quality -1")
            << QByteArray("[OUTPUT]\nOutputFormat=4\n[OGG]\nQualityCompression=-1\n")
            << QStringLiteral("OGG: Automatic Frequency; Automatic Channel; Quality : -0.1;");
        QTest::newRow("MP3 at Freq 8") << QByteArray("[MP3]\nFreq=8\n")
                                       << QStringLiteral("MP3:  CBR 128 kbps; 44100 Hz; Automatic Channel;");
        // VBR=1 puts the quality in place of the bitrate, so LameBits=16, otherwise 320 kbps,
        // leaves no trace. V2 comes from the default, as the file has no VBRQuality.
        QTest::newRow("MP3 VBR at the default V2")
            << QByteArray("[MP3]\nLameBits=16\nVBR=1\n")
            << QStringLiteral("MP3:  VBR V2; Automatic Frequency; Automatic Channel;");
        QTest::newRow("MP3 VBR V0 at 44100, joint stereo")
            << QByteArray("[MP3]\nFreq=8\nLameChannel=3\nVBR=1\nVBRQuality=0\n")
            << QStringLiteral("MP3:  VBR V0; 44100 Hz; Joint Stereo;");
        // The reverse case: with VBR=0 the stored quality of 9 is ignored and the default bitrate
        // is shown.
        QTest::newRow("MP3 quality without VBR")
            << QByteArray("[MP3]\nVBR=0\nVBRQuality=9\nID3Version=3\n")
            << QStringLiteral("MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");
    }
    // From the file to the status bar line, the way the main window gets there.
    void fromConfigFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Config.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The written bytes may still sit in the buffer of QFile; closing puts them on disk before
        // LoadSettings() opens the same path.
        file.close();
        // Keys missing from the file keep the values set here, which is why the empty file yields
        // the default MP3 line.
        ConverterSettings settings = DefaultSettings();
        QVERIFY(LoadSettings(settings, path, {}));
        QCOMPARE(FormatSummary(settings.output), expected);
    }

    void wmaFromTheComponent_data() {
        QTest::addColumn<bool>("withProfiles");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("profile 47") << true << 47
                                    << QStringLiteral("WMA:   WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;");
        QTest::newRow("profile 55") << true << 55
                                    << QStringLiteral("WMA:   WMA 9.2  320kbps; 44100 Hz; Stereo; CBR;");
        // Profile 99 gives the same text as 47, the default.
        QTest::newRow("out of range: the default")
            << true << 99 << QStringLiteral("WMA:   WMA 9.2  128kbps; 44100 Hz; Stereo; CBR;");
        // The writer exists here but has no profile file, and the summary falls back to the bare
        // number, as it does with no writer at all.
        QTest::newRow("the writer has no profiles") << false << 22 << QStringLiteral("WMA:  Profile 22");
    }
    // The component built beside this test, registered in this test's own registry.
    void wmaFromTheComponent() {
        QFETCH(bool, withProfiles);
        QFETCH(int, profile);
        QFETCH(QString, expected);
        QString error;
        // Runs again for each row, so registering a component that is already registered has to
        // succeed too.
        QVERIFY2(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error),
                 qPrintable(error));
        // The engine's instances, as it creates them; the writer has no profile file until given one.
        WmaComponents components;
        QVERIFY(components.writer());
        // The components are new in each row, so a profile file given in an earlier row isn't
        // carried over by this object. They stay alive until after the comparison.
        if (withProfiles)
            QVERIFY(components.setProfileFile(ProgramFolder() + QStringLiteral("/Sonavert.prx")));
        OutputSettings settings;
        settings.outputFormat = AudioFormat::Wma;
        settings.wmaProfileIndex = profile;
        QCOMPARE(FormatSummary(settings), expected);
    }
};

// Starts the tests with a QCoreApplication, so they need no display. The .moc include below is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFormatSummary)
#include "tst_format_summary.moc"
