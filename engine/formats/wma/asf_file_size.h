// The file size an ASF (WMA) header declares, brought back in line with the file after its tags grew.
#pragma once

#include <QByteArray>

// Writes the file's size into its File Properties object when it declares another. TagLib rewrites the
// header with the tags but leaves that field alone, and FFmpeg's ASF demuxer (which the WMA component
// reads with) drops the play duration of a file more than a twentieth longer than declared: a short
// file with a cover would then have no length, and the list would call it unreadable. False when the
// file cannot be opened or written, or holds no such object; the file is left as it was then.
bool DeclareAsfFileSize(const QByteArray& path);
