// The settings store: the output settings and folders kept in Config.ini.
#pragma once

#include "engine/output_settings.h"

#include <QString>
#include <functional>

// The values Config.ini holds. Numbers are kept with their stored width: a 16-bit value keeps the low
// 16 bits of what the file says (65540 is 4), because that is how the file has always been read.
// Then each number is checked against its range; a value outside it, which only an edited file can
// hold, falls back to the key's default, so no encoder is ever handed a format code it does not know
// and no table is ever indexed past its end:
//   OUTPUT OutputFormat 1..4 (2), SameAsSrc 0..1 (0), Filter 0..15 (15);
//   WAV SubFormat 0..1 (1), Freq 0..9 (0), Channel 0..2 (0);
//   MP3 LameBits 0..16 (11), LameChannel 0..4 (0), Freq 0..9 (0);
//   WMA Profile 12..55 (47);
//   OGG Channel 0..2 (0), Freq 0..9 (0), QualityCompression -1..10 (3);
//   OUTPUT Jobs 0..16 (0), FilterOff: the bits of the formats added since the first four that the user
//   turned off (0), Layout 0..2 (0), PortableNames 0..1 (0), Existing 0..1 (0), Verify 0..1 (0),
//   Loudness 0..4 (0), OnFailure 0..1 (0), and the text Pattern;
//   OUTPUT Lossy 0..1 (0), MaxRate 0 or 8000..768000 (0), MaxBits 0, 16 or 24 (0), CoverSize 0 or
//   16..16384 (0), Playlists 0..1 (0) and the text CopyAlso, each written only once it leaves its default;
//   OUTPUT Chunked 0..1 (1, written once it is set).
// The most files converted (and read) at once that the Jobs setting takes.
inline constexpr int kMostJobs = 16;
// The limits for devices that the store takes: a highest rate, a largest cover side.
inline constexpr int32_t kLowestRateLimit = 8000;
inline constexpr int32_t kHighestRateLimit = 768000;
inline constexpr int32_t kSmallestCoverLimit = 16;
inline constexpr int32_t kLargestCoverLimit = 16384;

struct ConverterSettings {
    OutputSettings output;
    bool sameAsSource = false; // "SameAsSrc": write each output next to its source
    // Every format's filter bit: "Filter" holds 1 WAV, 2 MP3, 4 WMA, 8 OGG, and "FilterOff" the formats
    // added since that are off. All on by default, including formats this build does not know; the
    // store keeps only the bits of those it knows.
    int32_t ExtensionFilter = -1;
    QString OutputFolder; // "DesDir", with a trailing separator
    QString LastFolder;   // "LastDir"
    int32_t jobs = 0;     // "Jobs": files converted at once; 0 automatic (one per core), else 1..kMostJobs

    // Where outputs go inside the output folder ("Layout"): flat, below the folder tree they were
    // added with, or named by "Pattern" from their tags. Next to their sources, outputs are flat.
    enum Layout : int32_t { Flat = 0, KeepFolderTree = 1, NameFromTags = 2 };
    int32_t outputLayout = Flat;
    QString namePattern = DefaultNamePattern(); // "Pattern", checked when a batch starts
    bool portableNames = false;                 // "PortableNames": names that FAT and other systems take too
    // When an output's name is taken ("Existing"): a new name, or skip a complete output that is no
    // older than its source.
    enum Existing : int32_t { NewName = 0, SkipUpToDate = 1 };
    int32_t existingOutputs = NewName;
    bool verifyOutputs = false; // "Verify": decode each output in full after writing it
    // "Loudness": measured while converting and written as ReplayGain tags, per track, or per track and
    // per album (files of one batch sharing album artist, or artist, and album); or measured first and
    // the volume normalised by the track's or the album's gain, with no tags.
    enum Loudness : int32_t {
        LoudnessOff = 0,
        ReplayGainTrack = 1,
        ReplayGainAlbum = 2,
        NormalizeTrack = 3,
        NormalizeAlbum = 4
    };
    int32_t loudness = LoudnessOff;
    // When a file fails ("OnFailure"): the batch stops there, or the other files still convert.
    enum OnFailure : int32_t { StopTheBatch = 0, GoOnWithTheNext = 1 };
    int32_t onFailure = StopTheBatch;
    // What a mirror does with the output of a source that is gone ("MirrorRemoved"): moves it to the
    // trash, or deletes it (a device without a trash).
    enum MirrorRemoved : int32_t { MirrorToTrash = 0, MirrorDeletes = 1 };
    int32_t mirrorRemoved = MirrorToTrash;
    // A source whose stream is lossy ("Lossy"): converted as any other, or copied as it is, byte for
    // byte under its own extension, so a device's lossy files are not encoded a second time.
    enum LossySources : int32_t { ConvertLossy = 0, CopyLossy = 1 };
    int32_t lossySources = ConvertLossy;
    // "CopyAlso": name patterns ("*.pdf,*.txt") of the other files of a source folder that are copied
    // beside its outputs, where outputs go into folders of their own; empty for none.
    QString copyAlso;
    // "Playlists": the .m3u and .m3u8 playlists of a source folder are written beside its outputs, each
    // entry pointing at its output, where outputs go into folders of their own.
    bool writePlaylists = false;
    // "Chunked": a file converted while jobs are left over (a single file, the end of a batch) is encoded
    // in chunks on those jobs too, where its output format can be.
    bool chunked = true;

    static QString DefaultNamePattern() {
        return QStringLiteral(
            "{albumartist|artist|Unknown Artist}/{album|Unknown Album}/{track:02} - {title|name}");
    }
};

// The built-in values; OutputFolder is DefaultOutputFolder().
ConverterSettings DefaultSettings();
// The user's music folder with a trailing separator; else the desktop folder; else the home folder's
// "Music" folder (never a relative path).
QString DefaultOutputFolder();

// Puts every number outside its range (listed above) back to the key's default; the folders are left
// alone.
void ValidateSettings(ConverterSettings& settings);

// The XDG configuration folder followed by "/Sonavert".
QString SettingsFolder();
// SettingsFolder() + "/Config.ini".
QString ConfigFilePath();

// Reports a failure the way the caller shows messages (a box in the GUI, a line on a terminal).
using SettingsMessage = std::function<void(const QString& text)>;

// Reads `path` into `settings`; a missing file, missing keys, non-numbers and out-of-range values give
// each key's default. An empty "DesDir" gives the default folder, and a folder without a trailing
// separator gets one. An existing file that cannot be read also gives every default, but is an error:
// shows "An Error Occurred while loading settings!" and returns false.
bool LoadSettings(ConverterSettings& settings, const QString& path, const SettingsMessage& message);
// Writes every value to `path`, keeping what else the file holds; the file is replaced in one step.
// When the file cannot be read (its other content would be lost), cannot be written, or a folder holds
// a line break (it would break the file's lines; the other values are still written), shows "An error
// occurred while saving settings!" and returns false.
bool SaveSettings(const ConverterSettings& settings, const QString& path, const SettingsMessage& message);

// The start-up half of the store: creates SettingsFolder (showing "Fail to create folder %s !!" when
// that fails), creates an empty Config.ini when there is none and keeps the defaults, and otherwise
// loads it.
ConverterSettings InitialiseSettings(const SettingsMessage& message);
