// Fuzzes the media information reader: each input becomes a file with the extension the build gives
// (FUZZ_EXTENSION: .wav, .mp3, .ogg, .wma, .flac, .opus, .m4a, and .wv, .aiff, .mka, .dsf for the other
// audio, one target each) and is read into a row as the file list reads a new file, so libsndfile,
// mpg123, vorbisfile, libFLAC, TagLib, FFmpeg and the WMA component over FFmpeg all meet untrusted bytes
// through our code.
#include "engine/audio_format.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/wma_resources.h"
#include "filelist/cue_rows.h"
#include "filelist/file_entries.h"
#include "fuzz/fuzz_support.h"

#include <QFile>
#include <QFileInfo>
#include <vector>

namespace {

// Created once, as whoever starts the engine creates them, and shared by every input.
// The reading contexts lease mpg123's handle as the file list's do, and hold the linked WMA instance.
struct Libraries {
    Mpg123Library mpg123;
    WmaInstance wmaReader = CreateLinkedWmaInstance();
    ReadingContexts contexts;

    Libraries() { contexts.adopt(AudioFormat::Wma, std::make_unique<WmaReadingContext>(wmaReader)); }
};

Libraries& TheLibraries() {
    static Libraries libraries;
    return libraries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibraries();
    Require(TheLibraries().mpg123.isReady(), "mpg123 did not start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Libraries& libraries = TheLibraries();
    const QString path = WriteFuzzInput(data, size, QStringLiteral("input" FUZZ_EXTENSION));
    // As a found file: one that carries a cue sheet (a FLAC's CUESHEET block or comment) is read into
    // its tracks.
    std::vector<MediaRow> rows;
    ReadFoundFileRows(FoundFile::fromNative(QFile::encodeName(path)), libraries.contexts,
                      [&rows]() -> MediaRow& { return rows.emplace_back(); });

    // The reading instance is shared with the WMA decoder, which must find it closed.
    int16_t open = wmafile::kTrue;
    Require(libraries.wmaReader->IsOpen(&open) == wmafile::kOk && open == wmafile::kFalse,
            "the WMA reading instance was left open");
    Require(!rows.empty(), "a file gave no row");
    for (const MediaRow& row : rows) {
        Require(row.entry.unreadable == (row.typeInRed ? 1 : 0), "the Type cell disagrees with the entry");
        // A sheet inside the file gives tracks that convert, or the file whole.
        if (const CueTrack* track = row.entry.cueTrack.get())
            Require(!row.entry.unreadable && track->startFrame >= 0 && track->frameCount > 0 &&
                        row.entry.totalSamples == track->frameCount * int64_t(row.entry.channels),
                    "a track of a sheet inside the file that cannot convert");
    }
    return 0;
}
