#include "batch/up_to_date.h"

#include "filelist/file_entries.h"
#include "filelist/media_row.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// The longest frame of the formats written (Vorbis and WMA blocks of 2048 samples); the encoders' delay
// and padding, which the readers may count, stay within it.
constexpr double kFrameSamples = 2048;
// For an output whose reader gives no rate: one frame at the lowest rate written.
constexpr double kLowestRate = 8000;

} // namespace

bool OutputIsUpToDate(const QString& output, const QFileInfo& source, double sourceSeconds,
                      const MediaReaderHandles& handles) {
    const QFileInfo file(output);
    if (file.isSymLink() || !file.isFile() || file.lastModified() < source.lastModified())
        return false;
    MediaEntry entry;
    MediaRow row;
    ReadFileIntoRow(entry, row, file, handles);
    if (entry.unreadable || !(entry.duration > 0))
        return false;
    const double frame = kFrameSamples / std::max<double>(entry.sampleRate, kLowestRate);
    return std::abs(entry.duration - sourceSeconds) <= frame;
}

bool TaskOutputIsUpToDate(const CConversionTask& task, const MediaReaderHandles& handles) {
    if (task.outputChannels <= 0 || task.outputSampleRate <= 0)
        return false;
    const double seconds =
        double(task.totalOutputSamples) / double(task.outputChannels) / double(task.outputSampleRate);
    return OutputIsUpToDate(task.destinationPath, QFileInfo(task.sourcePath), seconds, handles);
}
