// MediaEntry: what the file list knows about one file beyond its name and folder.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// A track of an album image that a cue sheet describes: the image and the frames of it the track
// holds (from its INDEX 01 to the next track's), and what the sheet says of it beyond the list's tags.
struct CueTrack {
    QString imagePath;
    int64_t startFrame = 0;
    int64_t frameCount = 0;
    QString trackTotal; // the sheet's number of tracks
    QString composer;   // SONGWRITER, the track's or else the album's
    QString discNumber;
    QString discTotal;
};

// One per row; the row's Path cell followed by its Name cell is the file's full path, except for a
// track of a cue sheet, whose Name is "NN - Title" and whose file is its image.
struct MediaEntry {
    bool unreadable = false; // reading the file failed; the conversion skips it
    uint8_t format = 0;      // AudioFormat code from the extension; 0 for none of the four
    uint8_t tagTypes = 0;    // TagType bits of the tag kinds found
    uint8_t trackNumber = 0;
    uint8_t trackTotal = 0;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    int64_t totalSamples = 0;   // all channels together
    uint32_t bitsPerSample = 0; // of a lossless source's samples; 0 for lossy ones or when unknown
    bool floatingPoint = false; // the samples are floating point (bitsPerSample 32 or 64)
    int32_t bitrate = 0;        // kbit/s
    double sizeMB = 0;
    double duration = 0; // seconds

    QString artist;
    QString albumArtist;
    QString album;
    QString track; // may hold a number and a total separated by a slash
    QString title;
    QString genre;
    QString year; // a year or a date
    QString comment;
    // Why the file is unreadable, when the reader can tell more than the row's red "Unknown" does;
    // the list shows it with the row and the command line prints it.
    QString unreadableReason;
    // The folder the file was added from (chosen in the tree, added, dropped or named on the command
    // line), with a trailing '/'; empty for a file added on its own. Outputs that keep the folder tree
    // are placed by the file's folder below it.
    QString addedFrom;
    // What the list says of a readable file beyond its cells (a cue sheet inside it that could not be
    // used), shown over its row as unreadableReason is; empty for most.
    QString listingNote;
    // Set for a track of a cue sheet; shared, never changed once read.
    std::shared_ptr<const CueTrack> cueTrack;
    // The stream its reader found is a lossy one (see MediaProperties::lossy).
    bool lossy = false;
    // The audio stream converted, for a file with several (a video's languages), counted from 1; 0
    // for the file's default one. Chosen in the row's menu or by sonavert-cli's --stream; once read,
    // a file of several streams names the one it was read with.
    int32_t audioStream = 0;
    // The file's audio streams as the row's menu offers them, when it has more than one; shared, never
    // changed once read.
    std::shared_ptr<const QStringList> audioStreams;

    // The file the row's audio is read from.
    QString sourcePath(const QString& folder, const QString& name) const {
        return cueTrack ? cueTrack->imagePath : folder + name;
    }
};
