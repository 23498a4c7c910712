// The settings store tests' shared fixture: a settings folder of the test's own, Config.ini written
// and read as text, and the stored values compared field by field.
#pragma once

#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace settingsstoretest {

// The settings' numbers by section and key, as the file names them (a flag as 0 or 1).
inline int32_t Number(const ConverterSettings& s, const QString& section, const QString& key) {
    const OutputSettings& o = s.output;
    // Both overloads meet here: the section and key are joined with a slash and compared with the
    // full name, so "WAV" and "Freq" match "WAV/Freq" and not "MP3/Freq". The comparison is
    // case-sensitive.
    const QString name = section + u'/' + key;
    if (name == QLatin1String("OUTPUT/OutputFormat"))
        return o.outputFormat;
    if (name == QLatin1String("OUTPUT/SameAsSrc"))
        return s.sameAsSource ? 1 : 0;
    // The file splits ExtensionFilter over two keys. This one holds the low four bits as they are:
    // for the 37 (5 | 32) of Edited() it gives 5.
    if (name == QLatin1String("OUTPUT/Filter"))
        return s.ExtensionFilter & 15;
    // The next four bits are stored inverted, a set bit meaning off. For 37, the bits 16, 64 and
    // 128 are clear, so the result is 208; with all four set it is 0.
    if (name == QLatin1String("OUTPUT/FilterOff"))
        return 240 & ~s.ExtensionFilter;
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
    if (name == QLatin1String("WAV/FreqAsSource"))
        return o.wavRateAsSource;
    if (name == QLatin1String("WAV/ChannelAsSource"))
        return o.wavChannelsAsSource;
    if (name == QLatin1String("OGG/FreqAsSource"))
        return o.oggRateAsSource;
    if (name == QLatin1String("OGG/ChannelAsSource"))
        return o.oggChannelsAsSource;
    // A misspelt key ends the whole test program instead of failing one case, so a wrong name
    // can't pass as a value of 0. It also means that no path leaves the function without a result.
    qFatal("no such key");
}

// Names for tests to loop over. Each must have a branch in Number(), or the loop ends in its
// qFatal. A new numeric key needs both the branch and an entry here; the four AsSource keys have a
// branch only.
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

// Splits a name of kNumberNames at its first slash, "OGG/Freq" into "OGG" and "Freq", and leaves
// the lookup to the overload above.
inline int32_t Number(const ConverterSettings& s, const QString& name) {
    return Number(s, name.section(u'/', 0, 0), name.section(u'/', 1));
}

// The set-up every case of these tests shares.
class SettingsStoreFixture : public QObject {
protected:
    QTemporaryDir m_home; // HOME and XDG_CONFIG_HOME of this test: the user's own files are never touched
    // Empty until setUpCase() fills it. setUp() deletes this folder with all it holds, and QDir
    // takes an empty path for the current directory, so setUpCase() has to come first.
    QString m_config;
    QStringList m_messages;

    // The returned callback appends each message to m_messages in order of arrival. It keeps a
    // pointer to this fixture, so it must not be called after the fixture is gone.
    SettingsMessage collect() {
        return [this](const QString& text) { m_messages << text; };
    }

    QString configPath() const { return m_config + QStringLiteral("/Sonavert/Config.ini"); }

    // Replaces the whole file. QFile creates no folders, hence mkpath() first, which also makes
    // m_config itself after setUp() removed it. A failed open or a short write gives false, so
    // callers should check the result.
    bool writeConfig(const QByteArray& content) {
        QDir().mkpath(m_config + QStringLiteral("/Sonavert"));
        QFile file(configPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    // The marker text keeps a file that is missing or can't be opened apart from an empty one,
    // which gives an empty array.
    QByteArray configContent() const {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Lies under the folder that HOME names, and ends in a slash. Nothing here creates it; setUp()
    // removes it if a case did.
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
        // The one negative number of the set: a reader that loses the sign, or takes -1 for a
        // missing value, shows up here.
        s.output.oggQuality = -1;
        s.output.flacCompression = 8;
        s.output.opusBitrate = 256;
        s.output.opusVbr = 0;
        s.output.aacBitrate = 320;
        // Opposite to opusVbr above, so mixing up the two VBR keys changes both values.
        s.output.aacVbr = 1;
        s.output.aacQuality = 5;
        // The two folders and the name pattern are text, which Number() can't return, so a test
        // has to compare them on their own.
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

    void setUpCase() {
        QVERIFY(m_home.isValid());
        m_config = m_home.filePath(QStringLiteral("config"));
        // Both variables have to be set before any code looks up its folders. They hold paths
        // inside m_home, whose folder lives as long as the fixture.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    }

    // Gives each case an empty start: no messages, no Config.ini and no music folder. m_home
    // itself stays, so the paths in the environment remain valid. Removing a folder that isn't
    // there does no harm.
    void setUp() {
        m_messages.clear();
        QDir(m_config).removeRecursively();
        QDir(m_home.filePath(QStringLiteral("Music"))).removeRecursively();
    }
};

} // namespace settingsstoretest
