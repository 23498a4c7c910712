// MediaProperties: what a format's properties reader finds in one file (stream numbers, tag kinds and
// tag texts, and the messages the user must hear of), as plain values. The file list turns it into
// its cells; the reader never sees a cell.
#pragma once

#include "engine/audio_format.h"
#include "engine/tags/tag_fields.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

struct MediaMessage {
    QString text;
    bool error = false; // shown with the error icon
};

struct MediaProperties {
    // Stream values; 0 where the reader could not tell.
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    int64_t totalSamples = 0; // all channels together
    // Bits of an integer sample as stored, for lossless sources (8, 16, 24 or 32); 32 with
    // floatingPoint for floating-point samples; 0 for lossy streams and where the reader cannot tell.
    uint32_t bitsPerSample = 0;
    bool floatingPoint = false;
    double duration = 0; // seconds
    // The stream's own bit rate in kbit/s, for a reader whose library tells one.
    std::optional<int32_t> bitrate;
    // The rate the tag library reads from the header, for a format whose list shows that one.
    std::optional<uint32_t> headerSampleRate;
    // The reader failed even where the numbers above look complete.
    bool unreadable = false;
    // The reader found a lossy codec's stream (MP3, Vorbis, Opus, AAC, lossy WMA): decided by what the
    // stream is, not by the file's name, so a batch can copy such a file rather than encode it again.
    bool lossy = false;

    TagType tagTypes = 0; // TagKind bits of the tags found (empty tags are not counted)
    int id3v2Version = 0; // the major version of the ID3v2 tag found
    int apeVersion = 0;   // the APE tag's version, 1 or 2
    TagTexts tags;        // the first non-empty value of each field, in the format's tag order
    std::vector<MediaMessage> messages;
    // Why the file cannot be listed, in words; empty where the reader has nothing to add to "unreadable".
    QString unreadableReason;
    // The Type cell, for a reader that names what the file holds ("APE", "MKV (AAC)"); empty: the
    // extension, as for every other format.
    QString typeText;
    // A tag kind the TagKind bits do not name (Matroska's tags), for the Tag cell; empty for none.
    QString otherTagKind;
    // The file's audio streams, described for the stream menu, when it holds more than one.
    QStringList audioStreams;
    // Set by the caller before the reader runs: the audio stream to read, counted from 1; 0 for the
    // file's default one. Only readers of files with several streams look at it, and set it to the
    // stream they read.
    int32_t chosenStream = 0;

    // Keeps the first reason given.
    void markUnreadable(const QString& reason = {}) {
        unreadable = true;
        if (unreadableReason.isEmpty())
            unreadableReason = reason;
    }
    // Takes a stream's figures from a container or stream header: channels, rate and, where the header
    // tells it (frames > 0), the length in sample frames. A damaged header can claim figures no real
    // stream has (26,129 channels, a million hours), whose products overflow further on; such figures
    // are not taken, the file is marked unreadable with the reason, and false is returned.
    bool takeStream(int64_t streamChannels, int64_t rate, int64_t frames);
};

// Why a stream with these figures cannot be real (frames 0 for an unknown length), or empty.
QString ImplausibleStreamReason(int64_t channels, int64_t rate, int64_t frames);
