// Cue sheets: the text of a `.cue` file read into its album's tracks, each a range of an
// audio file (the image) the sheet names. Times stay in the sheet's CD frames, 75 to the second, until
// the image's sample rate is known.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct CueSheetTrack {
    int number = 0;    // the track's place in the sheet, from 1
    QString file;      // the FILE entry it belongs to, as the sheet writes it
    long index00 = -1; // CD frames; -1 when the sheet gives none
    long index01 = -1;
    // The same indexes in sample frames, where the sheet gives them so (a FLAC file's CUESHEET block):
    // exact, and taken before the CD frames; -1 otherwise.
    int64_t index00Sample = -1;
    int64_t index01Sample = -1;
    QString title;
    QString performer;
    QString songwriter;
    QString genre;
    QString date;
};

struct CueSheet {
    QString title; // the album's
    QString performer;
    QString songwriter;
    QString genre;
    QString date;
    QString comment;
    QString discNumber;
    QString discTotal;
    std::vector<CueSheetTrack> tracks;
    // Why the sheet gives no tracks: it could not be read or parsed; empty when it gives some.
    QString error;
};

// The sheet's text: UTF-8 when the bytes are (a byte order mark is dropped), UTF-16 after its byte
// order mark, else Windows-1252, the code page most old rips wrote their sheets in.
QString CueSheetText(QByteArrayView bytes);
// Parses a sheet's bytes leniently, as players do: commands it does not know are passed over, a value
// without quotes is the rest of its line, and a sheet without a line break at its end is whole.
CueSheet ParseCueSheet(QByteArrayView bytes);
// Reads and parses the file.
CueSheet ReadCueSheet(const QString& path);

// Whether a file name is a cue sheet's (extension "cue", any case).
bool IsCueSheetName(const QString& name);
// The file a FILE entry names, for a sheet in `cueFolder` (with a trailing '/'): the name as written
// (Windows separators read as '/'), else the same name in another letter case in that folder, else a
// file of the same base name with another audio extension there (a sheet written for the WAV that was
// then compressed). Empty when none exists.
QString ResolveCueFile(const QString& cueFolder, const QString& fileName);
// The distinct FILE entries of the sheet, in their order.
QStringList CueSheetFiles(const CueSheet& sheet);
