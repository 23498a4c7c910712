// The format table: everything the headless program knows about each audio format (its code, names,
// extension and file-type filter bit, its decoder, encoder, tag writer and properties reader, its
// Config.ini keys and its summary line, its start-up and its reading context), one entry per format. Each
// entry lives in its format's own folder; the table lists them in code order, which is also the order of the
// file-type filter and of a folder's files. The window's side (icon, options page) is keyed by the same code.
#pragma once

#include "engine/audio_format.h"
#include "engine/formats/format_option.h"
#include "engine/formats/format_resources.h"
#include "engine/loudness/loudness_meter.h"
#include "engine/media_properties.h"
#include "engine/output_settings.h"
#include "engine/pipeline/task_run.h"
#include "engine/tags/cover_picture.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace TagLib {
class File;
}
struct SourceTags;

// Stages and tag writers return 1 after a completed run and 0 after a reported failure.
using DecoderFunction = int (*)(TaskRun& run);
using EncoderFunction = int (*)(TaskRun& run);
using TagWriterFunction = int (*)(TaskRun& run);
// Fills what it can read of `path`; the caller has checked that the path is a readable regular file.
// `context` is the calling thread's context of this format (null when it needs none or none could be
// had: the file then reads as the format's reader says it does without).
using PropertiesReader = void (*)(MediaProperties& read, const QString& path, FormatReadingContext* context);
// The status bar's line for the format, from settings that are already validated. A format may ask its
// resources (WMA's writing instance describes a profile), so call it only while no batch runs.
using SummaryFunction = QString (*)(const OutputSettings& settings);
// The front cover of a source that TagLib opened as the format's file kind; none when it holds none.
using CoverReader = std::optional<CoverPicture> (*)(TagLib::File& file);
// What a source holds beyond the list's texts, for a format some of whose files TagLib cannot open; true
// when it read the file itself, false for a file to be read with TagLib as every format's are.
using SourceTagsReader = bool (*)(const QString& path, SourceTags& read, bool withCover);
// Adds an album's gain to the tags the format's tag writer wrote into the output at `path`, in the tag
// kinds that writer chose; true when they were saved (or there were none to add it to).
using AlbumGainWriter = bool (*)(const QByteArray& path, const LoudnessFigures& album);
// Sets outputChannels and outputSampleRate of a task whose source fields are set.
using OutputShapeFunction = void (*)(CConversionTask& task, const OutputSettings& settings);
// A reading context for the calling thread; null when none can be had (the resources did not start).
using ReadingContextLease = std::unique_ptr<FormatReadingContext> (*)();
// Creates the format's process-wide resources and says what went wrong in `report`; called once, on
// the thread that starts the engine. The result lives until the program ends.
using StartUpFunction = std::unique_ptr<FormatResources> (*)(const FormatStartRequest& request,
                                                             FormatStartReport& report);

// One number of the format's Config.ini section, with its width in memory and the values that make
// sense; the default is the field's value in a default OutputSettings.
struct FormatSettingKey {
    const char* section;
    const char* key;
    bool sixteenBit;
    int32_t lowest;
    int32_t highest;
    int32_t OutputSettings::*field;
    const FormatOption* option = nullptr; // how sonavert-cli sets it; null: only Options does
    // The key's companion (itself a key of the section) that the option's `beyond` names set and any
    // other value clears; null for none.
    int32_t OutputSettings::*sourceField = nullptr;
    // A key added after Config.ini's first keys is written only once it leaves its default (or the file
    // holds it already), so that a file whose user never touched it is saved as it always was.
    bool writtenWhenSet = false;
};

struct AudioFormatEntry {
    int32_t code;          // AudioFormat code, as stored in Config.ini and the list's entries
    const char* menuText;  // the format menu's item, e.g. "MP3"
    const char* cliName;   // how sonavert-cli names the format in its messages, e.g. "MP3"
    const char* extension; // of outputs, lower case; a source's, compared in upper case
    int32_t filterBit;     // the format's bit of the file-type filter ("Filter" in Config.ini)
    // The Add File(s) dialog's filter for the format's files, "Mp3 File ( *.mp3)"; null for a format
    // whose files another entry claims.
    const char* dialogFilter;
    DecoderFunction decode;
    EncoderFunction encode;
    TagWriterFunction writeTags;    // null: outputs carry no tags of ours
    AlbumGainWriter writeAlbumGain; // null with writeTags
    PropertiesReader readProperties;
    // The list shows the stream's bit rate in units of 1024 bits (1411 becomes 1445), as it always has.
    bool bitrateInKibibits;
    // The Frequency cell shows the rate the tag library reads from the header, not the stream's.
    bool listsHeaderRate;
    // Read before a tag library is handed the file; null when every file may be handed over.
    bool (*tagsReadable)(const QString& path);
    // What an output gets of a source's tags beyond the list's texts starts here; null: the format's
    // sources are not read for tags at all, as the list does not read them.
    CoverReader readCover;
    std::span<const FormatSettingKey> settingKeys;
    SummaryFunction summary;
    OutputShapeFunction shapeOutput;
    // Null for a format whose files read without a context of their own.
    ReadingContextLease leaseReadingContext = nullptr;
    // Null for a format that needs no start-up.
    StartUpFunction startUp = nullptr;
    // The start-up is needed only when one of the format's files is read or written: a front end that
    // knows its files beforehand (sonavert-cli) leaves it out otherwise.
    bool startsUpOnlyWhenUsed = false;
    // A format that reads sources of several extensions: the others, lower case, separated by blanks
    // ("wv aif aiff"); null for one extension. The entry's own extension comes first.
    const char* moreExtensions = nullptr;
    // What a source holds beyond the list's texts, where TagLib cannot open its file (or would take it
    // for another kind: a Matroska file holding FLAC looks like FLAC to TagLib); null: TagLib reads all.
    SourceTagsReader readSourceTags = nullptr;

    // The Bitrate cell shows the reader's bit rate where TagLib tells none (a kind it does not read).
    bool listsReaderBitrate = false;

    // A format that only reads has no encoder; it is no output format.
    bool writes() const { return encode != nullptr; }
    // Every extension of the format's sources, lower case, its own first.
    QStringList sourceExtensions() const;
};

// Every format: the table's in code order, then those registered.
std::span<const AudioFormatEntry> AudioFormats();
// Whether `code` names a format that writes outputs.
bool IsOutputFormat(int32_t code);
// Adds a format after the table's, for a program or a test that brings a format of its own in a
// folder of its own. Only at start-up, on one thread, before anything reads the table (AudioFormats()
// and the lookups below); later, or with a code that is taken, it ends the program.
void RegisterAudioFormat(const AudioFormatEntry& entry);
// Null for a code that no format has.
const AudioFormatEntry* FindAudioFormat(int32_t code);
// The format whose extension (or one of its further extensions) a file name ends in (the text after its
// last dot, or the whole name), compared in upper case, the table's first in code order; null for none.
const AudioFormatEntry* FormatOfFileName(const QString& name);

// Null for a code that no stage serves.
DecoderFunction DecoderFor(int32_t format);
EncoderFunction EncoderFor(int32_t format);
