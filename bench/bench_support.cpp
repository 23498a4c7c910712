#include "bench_support.h"

#include "pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Longer than any benchmarked conversion can take once its decoder has finished.
constexpr std::chrono::seconds kConversionWaitLimit{600};

} // namespace

ChildRun RunChild(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ChildRun result;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakMiB = double(usage.ru_maxrss) / 1024.0;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

ChildRun BestOf(int repeats, const QString& program, const QStringList& arguments, const QString& output) {
    ChildRun best;
    for (int i = 0; i < repeats; ++i) {
        if (QFileInfo(output).isDir())
            QDir(output).removeRecursively();
        else if (!output.isEmpty())
            QFile::remove(output);
        const ChildRun run = RunChild(program, arguments);
        if (!run.ok)
            return run;
        if (!best.ok || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

SideBySide BestOfInTurns(int repeats, const Command& ours, const Command& peer) {
    SideBySide best;
    for (int i = 0; i < repeats; ++i) {
        const ChildRun oursNow = BestOf(1, ours.program, ours.arguments, ours.output);
        const ChildRun peerNow = BestOf(1, peer.program, peer.arguments, peer.output);
        if (!oursNow.ok || !peerNow.ok)
            return {oursNow, peerNow};
        if (!best.ours.ok || oursNow.seconds < best.ours.seconds)
            best.ours = oursNow;
        if (!best.peer.ok || peerNow.seconds < best.peer.seconds)
            best.peer = peerNow;
    }
    return best;
}

bool WriteToneWav(const QString& path, int minutes, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<short> block(2 * size_t(rate));
    bool written = true;
    for (int second = 0; second < minutes * 60 && written; ++second) {
        for (int i = 0; i < rate; ++i) {
            const double t = double(second) + double(i) / rate;
            block[size_t(2 * i)] = short(12000 * std::sin(2 * std::numbers::pi * 440 * t));
            block[size_t(2 * i + 1)] = short(9000 * std::sin(2 * std::numbers::pi * 554.37 * t));
        }
        written = sf_writef_short(file, block.data(), rate) == rate;
    }
    return sf_close(file) == 0 && written;
}

void SilentObserver::postLog(const QString& line, LogSeverity severity) {
    if (severity == LOG_ERROR)
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

void SilentObserver::showErrorBox(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int RunConversion(const CConversionTask& task, const OutputSettings& settings) {
    SampleBufferOwner buffers;
    auto run = std::make_shared<TaskRun>();
    run->task = task;
    run->control = std::make_shared<ConversionControl>();
    run->control->buffers = buffers.buffers();
    run->control->observer = std::make_shared<SilentObserver>();
    run->control->settings = settings;
    run->control->samplesTotal = task.totalOutputSamples;
    run->control->running = 1;

    const TaskEnd end = ConvertTaskAndWait(run, kConversionWaitLimit);
    return end.decoderResult == 1 && end.converted ? 0 : 1;
}
