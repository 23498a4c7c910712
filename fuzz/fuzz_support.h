// What the fuzz targets share: the file each input is written to, the WMA component linked into the
// target instead of found through the registry, and quiet libraries.
#pragma once

#include "engine/formats/wma/wma_components.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// Writes the input to `fileName` in a temporary folder of this process, replacing the last input, and
// returns the file's absolute path. The readers under test take paths, so every input is a real file.
QString WriteFuzzInput(const uint8_t* data, size_t size, const QString& fileName);

// The absolute path of `fileName` in that folder, for files a target writes itself.
QString FuzzFilePath(const QString& fileName);

// A new instance of the WMA component, created through its exported entry point as the registry
// would, but from the component's code linked into the target: no registry file and no library path
// are involved, so the target runs the same wherever it is started.
WmaInstance CreateLinkedWmaInstance();

// Silences FFmpeg's and Qt's diagnostics: every broken input would print a line, and the fuzzer's
// speed is its strength.
void QuietLibraries();

// Stops the run with a crash report when a property of the code under test does not hold.
void Require(bool holds, const char* what);
