#include "engine/formats/ogg/vorbis_file_callbacks.h"

#include <cstdio>
#include <type_traits>

static_assert(std::is_same_v<ogg_int64_t, int64_t>, "SeekFile must match vorbisfile's seek callback");

namespace {

size_t ReadFile(void* data, size_t size, size_t count, void* file) {
    // vorbisfile tells a read error from the end of the file by errno, which fread sets.
    return std::fread(data, size, count, static_cast<FILE*>(file));
}

// 64-bit positions, so that files past 2 GiB seek like any other.
int SeekFile(void* file, int64_t offset, int origin) {
    if (!file)
        return -1;
    return ::fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin);
}

long TellFile(void* file) {
    return static_cast<long>(::ftello(static_cast<FILE*>(file)));
}

} // namespace

ov_callbacks StdioVorbisCallbacks() {
    return ov_callbacks{ReadFile, SeekFile, nullptr, TellFile};
}
