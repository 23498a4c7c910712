// A plausibility check of an ASF (WMA) header before TagLib reads it.
#pragma once

#include <QString>

// False when the file's ASF header cannot be what it says: an object larger than what holds it, or a
// list object (attributes, metadata records, codecs) counting more entries than its bytes can hold.
// TagLib reads such counts at their word, one entry at a time past the end of the file; a count of
// 65535 in a 1 KiB file takes seconds and hundreds of megabytes. True for a header that is merely
// unusual: the check only refuses what no writer produces.
bool AsfHeaderIsPlausible(const QString& path);
