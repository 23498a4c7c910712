#include "bench/bench_support.h"

#include "engine/pipeline/pipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>
#include <vector>

namespace {

// Longer than any benchmarked conversion can take once its decoder has finished.
constexpr std::chrono::seconds kConversionWaitLimit{600};

} // namespace

// The clock starts before the fork, so the wall time includes starting the program. If the fork or
// the wait fails, the result keeps its defaults: not ok and all zeros.
ChildRun RunChild(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    // Filled in a second pass, once `storage` has stopped growing. The pointers lead into its byte
    // arrays, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Reached only when the exec fails. _exit leaves without flushing the stdio buffers copied
        // from the parent or running its exit handlers, and 127 makes the parent see a failed run.
        _exit(127);
    }
    ChildRun result;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so the peak of an earlier, larger child cannot
    // leak into the figure as it would with a total over all children.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives ru_maxrss in KiB: 51200 becomes 50.0 MiB.
    result.peakMiB = double(usage.ru_maxrss) / 1024.0;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// A failed run ends the series and is returned itself, whatever earlier runs achieved. With
// `repeats` below 1 nothing runs and the result is not ok. The output of the last run stays on
// disk.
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
        // `best.ok` is false only until the first success, so that run is taken whatever its time.
        if (!best.ok || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

// Each side's best is chosen separately and may come from different rounds: 2.0, 1.8, 1.9 s
// against 1.5, 1.7, 1.4 s gives 1.8 and 1.4. After a failure both runs of that round are returned,
// so the caller can tell which side failed.
SideBySide BestOfInTurns(int repeats, const Command& ours, const Command& peer) {
    SideBySide best;
    for (int i = 0; i < repeats; ++i) {
        // A single repeat through BestOf, for its removal of the old output.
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

// Writes one second at a time, so memory use depends on the rate and not on the length.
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
            // Time counts from the start of the file, not of the block, so the sine runs on
            // without a jump between blocks.
            const double t = double(second) + double(i) / rate;
            // The peaks of 12000 and 9000 stay well within a short's 32767, so no sample
            // overflows.
            block[size_t(2 * i)] = short(12000 * std::sin(2 * std::numbers::pi * 440 * t));
            block[size_t(2 * i + 1)] = short(9000 * std::sin(2 * std::numbers::pi * 554.37 * t));
        }
        written = sf_writef_short(file, block.data(), rate) == rate;
    }
    // The file is closed first, even after a failed write, and a failing close also counts as
    // failure.
    return sf_close(file) == 0 && written;
}

void SilentObserver::postLog(const QString& line, LogSeverity severity) {
    if (severity == LOG_ERROR)
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

void SilentObserver::showErrorBox(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Builds the shared state that the stages work on, and fills it completely before the conversion
// starts.
int RunConversion(const CConversionTask& task, const OutputSettings& settings) {
    // Declared before `run`, so it is destroyed after this function's reference to the control
    // that uses its buffers.
    SampleBufferOwner buffers;
    auto run = std::make_shared<TaskRun>();
    run->task = task;
    run->control = std::make_shared<ConversionControl>();
    run->control->buffers = buffers.buffers();
    run->control->observer = std::make_shared<SilentObserver>();
    run->control->settings = settings;
    run->control->samplesTotal = task.totalOutputSamples;
    run->control->running = true;

    const TaskEnd end = ConvertTaskAndWait(run, kConversionWaitLimit);
    // Success needs both the decoder's result of 1 and a finished conversion; either alone returns
    // 1.
    return end.decoderResult == 1 && end.converted ? 0 : 1;
}

namespace {
// Waits without a time limit. A tool that cannot be started, crashes or exits with anything but 0
// gives false.
bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Two seconds of the benchmark tone, encoded once by each peer encoder.
bool MakeTemplates(const QDir& dir, QString& mp3, QString& ogg) {
    // WriteToneWav takes whole minutes, so a full minute is written and sox cuts the first two
    // seconds from it. The chain below depends on its order, as each step reads a file made by an
    // earlier one.
    const QString minute = dir.filePath(QStringLiteral("minute.wav"));
    const QString wav = dir.filePath(QStringLiteral("short.wav"));
    mp3 = dir.filePath(QStringLiteral("template.mp3"));
    ogg = dir.filePath(QStringLiteral("template.ogg"));
    return WriteToneWav(minute, 1, 44100) &&
           Run(QStringLiteral("sox"),
               {minute, wav, QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("2")}) &&
           Run(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, mp3}) &&
           Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ogg, wav});
}

// Values repeat with different periods, so artists, albums and years form groups while titles stay
// unique. Index 40 gives Artist 3, Album 7, year 2010 and track 1.
bool WriteTags(const QString& path, int index) {
    // The false skips reading the audio properties, which tagging does not need.
    TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    if (file.isNull() || !file.tag())
        return false;
    TagLib::Tag* tag = file.tag();
    tag->setArtist(
        TagLib::String(QStringLiteral("Artist %1").arg(index % 37).toStdString(), TagLib::String::UTF8));
    tag->setAlbum(
        TagLib::String(QStringLiteral("Album %1").arg(index % 11).toStdString(), TagLib::String::UTF8));
    tag->setTitle(
        TagLib::String(QStringLiteral("Song number %1").arg(index).toStdString(), TagLib::String::UTF8));
    tag->setGenre("Rock");
    tag->setComment("generated for the benchmark");
    tag->setYear(static_cast<unsigned>(1970 + index % 50));
    tag->setTrack(static_cast<unsigned>(index % 20 + 1));
    return file.save();
}

// QFile::copy refuses to overwrite, so a file left under the same name makes this fail. Tags go to
// the copy, and the template stays as encoded.
bool MakeFolderFrom(const QString& folder, int count, const QString& mp3, const QString& ogg) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const bool even = i % 2 == 0;
        const QString path =
            folder + QStringLiteral("/%1.%2").arg(i, 4, 10, QChar(u'0')).arg(even ? u"mp3" : u"ogg");
        if (!QFile::copy(even ? mp3 : ogg, path) || !WriteTags(path, i))
            return false;
    }
    return true;
}

// Two seconds of the benchmark tone in every format the list reads, each made by that format's own
// tool (ffmpeg for M4A and WMA), in the order of `extensions`.
bool MakeEveryFormatTemplates(const QDir& dir, const QStringList& extensions, QStringList& templates) {
    // MakeTemplates also leaves short.wav in `dir`, the input for the encoders below.
    QString mp3;
    QString ogg;
    if (!MakeTemplates(dir, mp3, ogg))
        return false;
    const QString wav = dir.filePath(QStringLiteral("short.wav"));
    const QString flac = dir.filePath(QStringLiteral("template.flac"));
    const QString opus = dir.filePath(QStringLiteral("template.opus"));
    const QString m4a = dir.filePath(QStringLiteral("template.m4a"));
    const QString wma = dir.filePath(QStringLiteral("template.wma"));
    const auto ffmpeg = [&](const QString& codec, const QString& out) {
        return Run(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                    wav, QStringLiteral("-c:a"), codec, out});
    };
    if (!Run(QStringLiteral("flac"),
             {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), flac, wav}) ||
        !Run(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), wav, opus}) ||
        !ffmpeg(QStringLiteral("aac"), m4a) || !ffmpeg(QStringLiteral("wmav2"), wma))
        return false;
    const QMap<QString, QString> byExtension = {
        {QStringLiteral("wav"), wav},   {QStringLiteral("mp3"), mp3},   {QStringLiteral("ogg"), ogg},
        {QStringLiteral("flac"), flac}, {QStringLiteral("opus"), opus}, {QStringLiteral("m4a"), m4a},
        {QStringLiteral("wma"), wma}};
    // The caller picks a template and an extension by the same index, so both lists must keep one
    // order.
    for (const QString& extension : extensions)
        templates.append(byExtension.value(extension));
    return true;
}

} // namespace

bool MakeEveryFormatFolder(const QString& work, const QString& folder, int count) {
    const QStringList extensions = {QStringLiteral("wav"),  QStringLiteral("mp3"),  QStringLiteral("ogg"),
                                    QStringLiteral("flac"), QStringLiteral("opus"), QStringLiteral("m4a"),
                                    QStringLiteral("wma")};
    QStringList templates;
    if (!MakeEveryFormatTemplates(QDir(work), extensions, templates))
        return false;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // With seven formats, file 9 takes index 2 and becomes 00009.ogg.
        const int format = i % int(extensions.size());
        const QString path =
            folder + QStringLiteral("/%1.%2").arg(i, 5, 10, QChar(u'0')).arg(extensions[format]);
        if (!QFile::copy(templates[format], path) || !WriteTags(path, i))
            return false;
    }
    return true;
}

// The && makes sure both template paths are filled in before the folder is made from them.
bool MakeTaggedFolder(const QString& work, const QString& folder, int count) {
    QString mp3;
    QString ogg;
    return MakeTemplates(QDir(work), mp3, ogg) && MakeFolderFrom(folder, count, mp3, ogg);
}

double ResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The kernel writes the figure in kB after the label: "VmRSS: 20480 kB" gives 20480 / 1024 =
    // 20 MiB.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}
