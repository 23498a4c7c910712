/*
 * Gives the fuzz targets their common ground: one temporary folder per process, input files
 * written into it, a WMA component created by a direct call, and a check that aborts. The helpers
 * here report their own failures through that same check, so a target never goes on with a missing
 * file or instance.
 */
#include "fuzz/fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

// The component's entry point, linked in from its objects (see fuzz/CMakeLists.txt).
extern "C" wmafile::Status SonavertComponentCreate(const char* classId, const char* interfaceId,
                                                   void** instance);

namespace {

// Created on first use and shared by later inputs. An abort skips static destructors, so after a
// broken property the folder and its files stay on disk.
const QTemporaryDir& InputFolder() {
    static const QTemporaryDir folder;
    return folder;
}

void IgnoreMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

QString FuzzFilePath(const QString& fileName) {
    return InputFolder().filePath(fileName);
}

QString WriteFuzzInput(const uint8_t* data, size_t size, const QString& fileName) {
    const QString path = FuzzFilePath(fileName);
    QFile file(path);
    // A short write counts as a failure too. The file is closed when the function returns, which
    // flushes buffered bytes before the caller opens the path.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
    Require(written, "the input could not be written to its file");
    return path;
}

WmaInstance CreateLinkedWmaInstance() {
    void* created = nullptr;
    const wmafile::Status status =
        SonavertComponentCreate(wmafile::kClassId, wmafile::kInterfaceId, &created);
    Require(status == wmafile::kOk && created, "the WMA component could not be created");
    // The instance is given back through its own Release, not deleted.
    return WmaInstance(static_cast<wmafile::IWmaFile2*>(created),
                       [](wmafile::IWmaFile2* instance) { instance->Release(); });
}

void QuietLibraries() {
    av_log_set_level(AV_LOG_QUIET);
    qInstallMessageHandler(IgnoreMessage);
}

void Require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "Property broken: %s\n", what);
    std::abort();
}
