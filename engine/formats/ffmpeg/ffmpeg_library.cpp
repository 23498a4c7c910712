/*
 * Opens the four FFmpeg libraries at run time and fills a table of function pointers from them.
 * Library runs Load on first use and keeps the result, pointers and error text together, for the
 * whole process; LoadFfmpeg reports the error and Ffmpeg hands out the table. Callers go through
 * LoadFfmpeg first, since Ffmpeg gives no sign of a failed load. FFmpeg's logging is set only when
 * no lookup failed, because that call is itself one of the pointers.
 */
#include "engine/formats/ffmpeg/ffmpeg_library.h"

#include <dlfcn.h>
#include <mutex>

namespace {

struct Loaded {
    FfmpegCalls calls;
    QString error; // empty when every call was found
};

// Gives a name such as libavutil.so.N, N being the major version in the headers compiled against.
// Code here reads FFmpeg's structs directly, so a library of another major version could have a
// different layout.
QByteArray SharedName(const char* library, int major) {
    return QByteArray("lib") + library + ".so." + QByteArray::number(major);
}

Loaded Load() {
    Loaded loaded;
    // Each library brings the ones it needs; they stay loaded for the life of the process.
    void* const libraries[] = {
        dlopen(SharedName("avutil", LIBAVUTIL_VERSION_MAJOR).constData(), RTLD_NOW),
        dlopen(SharedName("avcodec", LIBAVCODEC_VERSION_MAJOR).constData(), RTLD_NOW),
        dlopen(SharedName("avformat", LIBAVFORMAT_VERSION_MAJOR).constData(), RTLD_NOW),
        dlopen(SharedName("swresample", LIBSWRESAMPLE_VERSION_MAJOR).constData(), RTLD_NOW)};
    for (void* library : libraries) {
        if (!library) {
            loaded.error = QString::fromLocal8Bit(dlerror());
            return loaded;
        }
    }
    // Tries the libraries in turn, so the list of calls need not say which one exports a name.
    // Only the first missing name is recorded; the search goes on and leaves each missing call
    // null.
    const auto find = [&](const char* name) -> void* {
        for (void* library : libraries) {
            if (void* symbol = dlsym(library, name))
                return symbol;
        }
        if (loaded.error.isEmpty())
            loaded.error = QStringLiteral("%1 is missing").arg(QLatin1String(name));
        return nullptr;
    };
// The name serves twice: as text for dlsym and, through the header's declaration, as the type the
// untyped address is cast to.
#define SONAVERT_FFMPEG_FIND(name) loaded.calls.name = reinterpret_cast<decltype(&::name)>(find(#name));
    SONAVERT_FFMPEG_CALLS(SONAVERT_FFMPEG_FIND)
#undef SONAVERT_FFMPEG_FIND
    if (loaded.error.isEmpty())
        loaded.calls.av_log_set_level(AV_LOG_QUIET);
    return loaded;
}

// The static is initialised once even if several threads arrive together; the others wait for it.
// A failed load is kept too and is not tried again.
const Loaded& Library() {
    static const Loaded loaded = Load();
    return loaded;
}

} // namespace

// A given string is overwritten on success as well, with the empty text.
bool LoadFfmpeg(QString* error) {
    const Loaded& loaded = Library();
    if (error)
        *error = loaded.error;
    return loaded.error.isEmpty();
}

// Loads the libraries itself if nothing did so before, but after a failure the table holds null
// pointers, and calling one would crash.
const FfmpegCalls& Ffmpeg() {
    return Library().calls;
}

// Takes the text LoadFfmpeg gave, for example "FFmpeg could not be loaded: av_freep is missing".
QString FfmpegMissingText(const QString& error) {
    return QStringLiteral("FFmpeg could not be loaded: %1").arg(error);
}
