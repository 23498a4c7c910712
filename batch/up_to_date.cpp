#include "batch/up_to_date.h"

#include "engine/pipeline/stage_thread.h"
#include "filelist/file_entries.h"
#include "filelist/media_row.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The longest frame of the formats written (Vorbis and WMA blocks of 2048 samples).
constexpr double kFrameSamples = 2048;
// For an output whose reader gives no rate: one frame at the lowest rate written.
constexpr double kLowestRate = 8000;

} // namespace

bool LengthsAgree(double seconds, double expectedSeconds, uint32_t sampleRate) {
    const double frame = kFrameSamples / std::max<double>(sampleRate, kLowestRate);
    return std::abs(seconds - expectedSeconds) <= frame;
}

bool OutputIsUpToDate(const QString& output, const QFileInfo& source, double sourceSeconds,
                      ReadingContexts& contexts) {
    const QFileInfo file(output);
    if (file.isSymLink() || !file.isFile() || file.lastModified() < source.lastModified())
        return false;
    MediaEntry entry;
    MediaRow row;
    ReadFileIntoRow(entry, row, file, contexts);
    if (entry.unreadable || !(entry.duration > 0))
        return false;
    return LengthsAgree(entry.duration, sourceSeconds, entry.sampleRate);
}

bool TaskOutputIsUpToDate(const CConversionTask& task, ReadingContexts& contexts) {
    // A copy is up to date when it holds as many bytes as its source and is no older.
    if (task.copySource) {
        const QFileInfo source(task.sourcePath);
        const QFileInfo copy(task.destinationPath);
        return !copy.isSymLink() && copy.isFile() && copy.size() == source.size() &&
               copy.lastModified() >= source.lastModified();
    }
    if (task.outputChannels <= 0 || task.outputSampleRate <= 0)
        return false;
    const double seconds =
        double(task.totalOutputSamples) / double(task.outputChannels) / double(task.outputSampleRate);
    return OutputIsUpToDate(task.destinationPath, QFileInfo(task.sourcePath), seconds, contexts);
}

std::vector<char> FindUpToDateOutputs(std::span<const CConversionTask> tasks, int threads,
                                      const std::function<bool()>& keepGoing) {
    std::vector<char> upToDate(tasks.size(), 0);
    std::atomic<size_t> next{0};
    const auto check = [&] {
        ReadingContexts contexts;
        for (size_t i = next++; i < tasks.size() && keepGoing(); i = next++) {
            // Most outputs of a new library are not there yet; that needs no reader.
            if (QFileInfo::exists(tasks[i].destinationPath))
                upToDate[i] = TaskOutputIsUpToDate(tasks[i], contexts) ? 1 : 0;
        }
    };
    // A thread the system refuses leaves its share to the others.
    std::vector<std::shared_ptr<StageThread>> helpers;
    for (int i = 1; i < std::min<int>(threads, int(tasks.size())); ++i) {
        if (auto thread = StageThread::start(check))
            helpers.push_back(std::move(thread));
    }
    check();
    for (const auto& helper : helpers)
        helper->waitFor(std::chrono::hours(24));
    return upToDate;
}
