// The one set of vorbisfile callbacks over a stdio stream, for every reader of Ogg Vorbis files (the
// decoder and the file list's reader), so that both read, seek and tell the same way.
#pragma once

#include <vorbis/vorbisfile.h>

// For ov_open_callbacks with an open FILE* as the data source. There is no close callback: the stream
// stays the caller's, who closes it also when vorbisfile refuses it.
ov_callbacks StdioVorbisCallbacks();
