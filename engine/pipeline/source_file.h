// The check that a source file may be handed to a decoding library at all.
#pragma once

#include <QString>

// Empty when `path` names a regular file that opens for reading; otherwise why not, in the system's
// words. Linux has no share modes that keep writers out, so this only proves that the file is there and
// can be read. Only a regular file qualifies: the libraries would block on a FIFO for ever, waiting for a
// writer, and a device is no audio file. The open itself never waits (O_NONBLOCK). An empty file has
// nothing to decode, and says so rather than leave each library to misname it.
QString SourceUnreadableReason(const QString& path);
