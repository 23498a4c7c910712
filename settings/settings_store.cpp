#include "settings/settings_store.h"

#include "engine/formats/format_table.h"
#include "platform/private_profile/private_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <span>
#include <vector>

namespace {

// The bits "Filter" has always held: 1 WAV, 2 MP3, 4 WMA, 8 OGG.
constexpr int32_t kFirstFormatsFilterBits = 15;

int32_t AllFilterBits() {
    int32_t bits = 0;
    for (const AudioFormatEntry& format : AudioFormats())
        bits |= format.filterBit;
    return bits;
}

// One number of Config.ini: where it lives, how wide it is in memory, which values make sense, and
// the setting it stands for (a flag in memory is 0 or 1 in the file).
struct NumberKey {
    QLatin1String section;
    QLatin1String key;
    bool sixteenBit;
    int32_t lowest;
    int32_t highest;
    std::function<int32_t(const ConverterSettings&)> get;
    std::function<void(ConverterSettings&, int32_t)> set;
    // Further rule within the range; null when every value of the range makes sense.
    std::function<bool(int32_t)> accepts = nullptr;
    // Left out of a file that does not hold it while it has its default (FormatSettingKey::writtenWhenSet).
    bool writtenWhenSet = false;
    int32_t defaultValue = 0;
};

bool Accepts(const NumberKey& key, int32_t value) {
    return value >= key.lowest && value <= key.highest && (!key.accepts || key.accepts(value));
}

NumberKey IntegerKey(QLatin1String section, QLatin1String key, bool sixteenBit, int32_t lowest,
                     int32_t highest, int32_t ConverterSettings::*field) {
    return {section,
            key,
            sixteenBit,
            lowest,
            highest,
            [field](const ConverterSettings& s) { return s.*field; },
            [field](ConverterSettings& s, int32_t value) { s.*field = value; }};
}

NumberKey IntegerKey(QLatin1String section, QLatin1String key, bool sixteenBit, int32_t lowest,
                     int32_t highest, int32_t OutputSettings::*field) {
    return {section,
            key,
            sixteenBit,
            lowest,
            highest,
            [field](const ConverterSettings& s) { return s.output.*field; },
            [field](ConverterSettings& s, int32_t value) { s.output.*field = value; }};
}

// A flag of the OUTPUT section, 0 or 1 in the file.
NumberKey FlagKey(QLatin1String key, bool ConverterSettings::*field) {
    return {QLatin1String("OUTPUT"),
            key,
            false,
            0,
            1,
            [field](const ConverterSettings& s) { return int32_t(s.*field ? 1 : 0); },
            [field](ConverterSettings& s, int32_t value) { s.*field = value != 0; }};
}

// In the order the file is read and written: the OUTPUT numbers, each format's section in the format
// table's order, then the number of jobs, the added formats that are filtered out and the choices of
// where outputs go. The folders follow the first OUTPUT numbers, the name pattern the last. The folders
// follow the OUTPUT numbers.
const std::vector<NumberKey>& NumberKeys() {
    static const std::vector<NumberKey> keys = [] {
        const std::span<const AudioFormatEntry> formats = AudioFormats();
        NumberKey outputFormat =
            IntegerKey(QLatin1String("OUTPUT"), QLatin1String("OutputFormat"), true, formats.front().code,
                       formats.back().code, &OutputSettings::outputFormat);
        // Codes are not contiguous while a reserved one has no format yet, and a format that only reads
        // is no output.
        outputFormat.accepts = [](int32_t code) { return IsOutputFormat(code); };
        // "Filter" holds the first four formats' bits, as it always has; "FilterOff" the formats added
        // since that the user turned off, so a file written before a format existed leaves it on.
        const NumberKey filter = {
            QLatin1String("OUTPUT"),
            QLatin1String("Filter"),
            false,
            0,
            kFirstFormatsFilterBits,
            [](const ConverterSettings& s) { return s.ExtensionFilter & kFirstFormatsFilterBits; },
            [](ConverterSettings& s, int32_t bits) {
                s.ExtensionFilter = (s.ExtensionFilter & ~kFirstFormatsFilterBits) | bits;
            }};
        const int32_t added = AllFilterBits() & ~kFirstFormatsFilterBits;
        NumberKey filterOff = {QLatin1String("OUTPUT"),
                               QLatin1String("FilterOff"),
                               false,
                               0,
                               added,
                               [added](const ConverterSettings& s) { return added & ~s.ExtensionFilter; },
                               [added](ConverterSettings& s, int32_t bits) {
                                   s.ExtensionFilter = (s.ExtensionFilter & ~added) | (added & ~bits);
                               }};
        // Only the bits of formats that exist.
        filterOff.accepts = [added](int32_t bits) { return (bits & ~added) == 0; };
        std::vector<NumberKey> list = {
            outputFormat,
            {QLatin1String("OUTPUT"), QLatin1String("SameAsSrc"), false, 0, 1,
             [](const ConverterSettings& s) { return int32_t(s.sameAsSource ? 1 : 0); },
             [](ConverterSettings& s, int32_t value) { s.sameAsSource = value != 0; }},
            filter,
        };
        for (const AudioFormatEntry& format : formats) {
            for (const FormatSettingKey& key : format.settingKeys) {
                NumberKey number = IntegerKey(QLatin1String(key.section), QLatin1String(key.key),
                                              key.sixteenBit, key.lowest, key.highest, key.field);
                number.writtenWhenSet = key.writtenWhenSet;
                number.defaultValue = OutputSettings{}.*(key.field);
                list.push_back(number);
            }
        }
        list.push_back(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("Jobs"), false, 0, 16,
                                  &ConverterSettings::jobs));
        list.push_back(filterOff);
        list.push_back(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("Layout"), false, 0, 2,
                                  &ConverterSettings::outputLayout));
        list.push_back(FlagKey(QLatin1String("PortableNames"), &ConverterSettings::portableNames));
        list.push_back(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("Existing"), false, 0, 1,
                                  &ConverterSettings::existingOutputs));
        list.push_back(FlagKey(QLatin1String("Verify"), &ConverterSettings::verifyOutputs));
        list.push_back(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("Loudness"), false, 0, 4,
                                  &ConverterSettings::loudness));
        list.push_back(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("OnFailure"), false, 0, 1,
                                  &ConverterSettings::onFailure));
        NumberKey mirrorRemoved = IntegerKey(QLatin1String("OUTPUT"), QLatin1String("MirrorRemoved"), false,
                                             0, 1, &ConverterSettings::mirrorRemoved);
        mirrorRemoved.writtenWhenSet = true;
        list.push_back(mirrorRemoved);
        // The keys added for devices appear in the file only once chosen.
        const auto addLater = [&list](NumberKey key, std::function<bool(int32_t)> accepts = nullptr) {
            key.accepts = std::move(accepts);
            key.writtenWhenSet = true;
            key.defaultValue = key.get(ConverterSettings{});
            list.push_back(key);
        };
        addLater(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("Lossy"), false, 0, 1,
                            &ConverterSettings::lossySources));
        addLater(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("MaxRate"), false, 0, kHighestRateLimit,
                            &OutputSettings::maxSampleRate),
                 [](int32_t rate) { return rate == 0 || rate >= kLowestRateLimit; });
        addLater(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("MaxBits"), false, 0, 24,
                            &OutputSettings::maxBits),
                 [](int32_t bits) { return bits == 0 || bits == 16 || bits == 24; });
        addLater(IntegerKey(QLatin1String("OUTPUT"), QLatin1String("CoverSize"), false, 0, kLargestCoverLimit,
                            &OutputSettings::maxCoverSize),
                 [](int32_t size) { return size == 0 || size >= kSmallestCoverLimit; });
        addLater(FlagKey(QLatin1String("Playlists"), &ConverterSettings::writePlaylists));
        // On by default, and left out of a file that never had it until it is turned off, so a file
        // of before reads and is written as it was.
        NumberKey chunked = FlagKey(QLatin1String("Chunked"), &ConverterSettings::chunked);
        chunked.writtenWhenSet = true;
        chunked.defaultValue = 1;
        list.push_back(chunked);
        return list;
    }();
    return keys;
}
constexpr size_t kOutputNumbers = 3;

const QLatin1String kOutputSection("OUTPUT");
const QLatin1String kOutputFolderKey("DesDir");
const QLatin1String kLastFolderKey("LastDir");
const QLatin1String kPatternKey("Pattern");
const QLatin1String kCopyAlsoKey("CopyAlso");

QString WithSeparator(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void Show(const SettingsMessage& message, const QString& text) {
    if (message)
        message(text);
}

} // namespace

ConverterSettings DefaultSettings() {
    ConverterSettings settings;
    settings.ExtensionFilter &= AllFilterBits();
    settings.OutputFolder = DefaultOutputFolder();
    return settings;
}

QString DefaultOutputFolder() {
    for (const auto location : {QStandardPaths::MusicLocation, QStandardPaths::DesktopLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty())
            return WithSeparator(folder);
    }
    // An absolute folder: a relative one would put the outputs wherever the program was started.
    return WithSeparator(QDir::homePath()) + QStringLiteral("Music/");
}

void ValidateSettings(ConverterSettings& settings) {
    ConverterSettings builtIn;
    for (const NumberKey& key : NumberKeys()) {
        const int32_t value = key.get(settings);
        if (!Accepts(key, value))
            key.set(settings, key.get(builtIn));
    }
}

QString SettingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Sonavert");
}

QString ConfigFilePath() {
    return SettingsFolder() + QStringLiteral("/Config.ini");
}

bool LoadSettings(ConverterSettings& settings, const QString& path, const SettingsMessage& message) {
    PrivateProfile profile;
    // An unreadable file reads as an empty one, so every key still gets its default.
    const bool readable = profile.load(path);

    ConverterSettings builtIn;
    for (const NumberKey& key : NumberKeys()) {
        int32_t value = profile.readInt(key.section, key.key, key.get(builtIn));
        if (key.sixteenBit)
            value = int16_t(value);
        // Checked here, before a flag turns every other number into "set".
        if (!Accepts(key, value))
            value = key.get(builtIn);
        key.set(settings, value);
    }
    ValidateSettings(settings);
    settings.ExtensionFilter &= AllFilterBits();

    // Outputs are named folder + file name, so the folder needs its separator and may not be empty.
    const QString defaultFolder = DefaultOutputFolder();
    const QString folder = profile.readString(kOutputSection, kOutputFolderKey, defaultFolder);
    settings.OutputFolder = folder.isEmpty() ? defaultFolder : WithSeparator(folder);
    settings.LastFolder = profile.readString(kOutputSection, kLastFolderKey, QString());
    const QString pattern = profile.readString(kOutputSection, kPatternKey, QString());
    settings.namePattern = pattern.trimmed().isEmpty() ? ConverterSettings::DefaultNamePattern() : pattern;
    settings.copyAlso = profile.readString(kOutputSection, kCopyAlsoKey, QString()).trimmed();

    if (!readable) {
        Show(message, QStringLiteral("An Error Occurred while loading settings!"));
        return false;
    }
    return true;
}

bool SaveSettings(const ConverterSettings& settings, const QString& path, const SettingsMessage& message) {
    // The file is read first so that the keys and sections it holds besides ours survive. One that
    // exists but cannot be read is left alone: replacing it would lose them.
    PrivateProfile profile;
    bool saved = profile.load(path);
    if (saved) {
        ConverterSettings values = settings;
        bool allWritten = true;
        const ConverterSettings builtIn;
        const auto writeNumber = [&](const NumberKey& key) {
            if (key.writtenWhenSet && key.get(values) == key.defaultValue &&
                profile.readString(key.section, key.key, QString()).isEmpty())
                return;
            allWritten &= profile.writeString(key.section, key.key, QString::asprintf("%d", key.get(values)));
        };
        for (size_t i = 0; i < kOutputNumbers; ++i)
            writeNumber(NumberKeys()[i]);
        allWritten &= profile.writeString(kOutputSection, kOutputFolderKey, settings.OutputFolder);
        allWritten &= profile.writeString(kOutputSection, kLastFolderKey, settings.LastFolder);
        for (size_t i = kOutputNumbers; i < std::size(NumberKeys()); ++i)
            writeNumber(NumberKeys()[i]);
        allWritten &= profile.writeString(kOutputSection, kPatternKey, settings.namePattern);
        if (!settings.copyAlso.isEmpty() ||
            !profile.readString(kOutputSection, kCopyAlsoKey, QString()).isEmpty())
            allWritten &= profile.writeString(kOutputSection, kCopyAlsoKey, settings.copyAlso);
        saved = profile.save(path) && allWritten;
    }
    if (!saved)
        Show(message, QStringLiteral("An error occurred while saving settings!"));
    return saved;
}

ConverterSettings InitialiseSettings(const SettingsMessage& message) {
    ConverterSettings settings = DefaultSettings();
    const QString folder = SettingsFolder();
    // QDir::mkpath rather than CreateFolderPath: the batch library that holds it links this one.
    if (!QDir().mkpath(folder))
        Show(message, QStringLiteral("Fail to create folder %1 !!").arg(QDir::toNativeSeparators(folder)));

    const QString path = ConfigFilePath();
    if (!QFileInfo::exists(path)) {
        // NewOnly never empties a file that appeared meanwhile. A failure needs no word here: the
        // defaults are in force, and the save at close reports that the file cannot be written.
        QFile file(path);
        static_cast<void>(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        return settings;
    }
    LoadSettings(settings, path, message);
    return settings;
}
