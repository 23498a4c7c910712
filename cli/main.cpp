// sonavert-cli: converts files and folders, or lists what the file list would show about them, with
// the converter's own reader, task building and batch runner.
#include "batch/batch_runner.h"
#include "batch/engine_startup.h"
#include "batch/mirror/mirror_scan.h"
#include "batch/program_end.h"
#include "cli/cli_conversion.h"
#include "cli/cli_mirror.h"
#include "cli/command_line.h"
#include "cli/loudness_listing.h"
#include "cli/media_listing.h"
#include "engine/formats/format_table.h"
#include "engine/product_info.h"
#include "engine/visible_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first Ctrl-C (or SIGTERM, as a session that ends sends it) cancels the batch, so that it removes
// or names its incomplete outputs; a second one ends the program at once.
extern "C" void OnInterrupt(int signal) {
    g_interrupted.store(true);
    std::signal(signal, SIG_DFL);
}

void Print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The user's settings as the converter would start with them; Config.ini is only read, never written.
// What the reading had to say is kept for the terminal, which is set up once the options are known.
ConverterSettings UserSettings(QStringList& messages) {
    ConverterSettings settings = DefaultSettings();
    if (QFileInfo::exists(ConfigFilePath()))
        LoadSettings(settings, ConfigFilePath(), [&](const QString& text) { messages.append(text); });
    return settings;
}

// Starts the engine for a run that writes `outputFormat` (0 for none) and reads the formats `reads`
// says it reads: a format whose start-up serves only its own files (the WMA instances and their
// profiles) starts only when they are read or written, and reads what only outputs need only when it
// writes. The terminal tells of a component's instances at once and of what outputs miss only when it
// converts; a library that failed to start shows in the files it makes unreadable.
template <typename Reads>
EngineStartReport StartEngineFor(EngineResources& engine, int32_t outputFormat, Reads&& reads,
                                 TerminalObserver& observer) {
    EngineStartReport started = StartEngine(engine, [&](const AudioFormatEntry& format) {
        const bool writes = format.code == outputFormat;
        return format.startsUpOnlyWhenUsed && !writes && !reads(format.code)
                   ? std::nullopt
                   : std::optional<FormatStartRequest>(FormatStartRequest{writes});
    });
    for (const StartupMessage& message : started.messages) {
        if (message.kind == StartupMessage::Kind::InstanceFailed ||
            message.kind == StartupMessage::Kind::CannotGoOn) {
            // Every printed line shows a line break as "\x0a"; a message of our own that spans lines
            // is printed line by line.
            for (const QString& textLine : message.text.split(u'\n'))
                observer.printError(textLine);
        }
    }
    return started;
}

// A mirror reads only the sources it must act on; a format whose start-up serves only its own files
// starts when a file of it is among the sources at all.
int RunMirrorProgram(const CommandLine& line, const std::shared_ptr<TerminalObserver>& observer) {
    QSet<int32_t> present;
    ScanChoices audioOnly;
    audioOnly.extensionFilter = line.settings.ExtensionFilter;
    for (const SourceFile& file : ScanSources(line.paths, audioOnly, line.settings.OutputFolder)) {
        if (const AudioFormatEntry* format = FormatOfFileName(file.path))
            present.insert(format->code);
    }
    EngineResources engine;
    const int32_t outputFormat = line.settings.output.outputFormat;
    const EngineStartReport started = StartEngineFor(
        engine, outputFormat, [&present](int32_t code) { return present.contains(code); }, *observer);
    if (const FormatStartReport* output = started.format(outputFormat)) {
        if (!output->canGoOn)
            return ExitFailed;
    }
    SampleBufferOwner buffers;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const int exitCode = RunMirror(line, observer, buffers, g_interrupted);
    return EndProgram(exitCode, [&](const QStringList& lines) {
        for (const QString& text : lines)
            observer->printError(text);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brisklyn Corporation"));
    QCoreApplication::setApplicationName(QStringLiteral("Sonavert"));

    const bool terminal = isatty(fileno(stderr)) == 1;
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // The bytes too: a name that is not valid UTF-8 decodes with U+FFFD, and that text names no file.
    QList<QByteArray> nativeArguments;
    for (int index = 1; index < argc; ++index)
        nativeArguments.append(QByteArray(argv[index]));
    if (nativeArguments.size() != arguments.size())
        nativeArguments.clear();
    QStringList settingsMessages;
    const CommandLineResult parsed =
        ParseCommandLine(arguments, UserSettings(settingsMessages), nativeArguments);
    // Only a parsed --quiet counts: the same text after "--" is a file name.
    auto observer = std::make_shared<TerminalObserver>(
        TerminalObserver::Streams{stdout, stderr, terminal, terminal}, parsed.commandLine.quiet);
    for (const QString& message : std::as_const(settingsMessages))
        observer->printError(message);
    if (!parsed.ok) {
        Print(
            stderr,
            QStringLiteral("sonavert-cli: %1\nTry 'sonavert-cli --help'.\n").arg(VisibleText(parsed.error)));
        return ExitUsage;
    }
    const CommandLine& line = parsed.commandLine;
    if (line.mode == CommandLine::Mode::Help) {
        Print(stdout, UsageText());
        return ExitCompleted;
    }
    if (line.mode == CommandLine::Mode::Version) {
        Print(stdout, QStringLiteral("sonavert-cli (%1 %2)\n").arg(ProductInfo::Name, ProductInfo::Version));
        return ExitCompleted;
    }

    if (line.mirror)
        return RunMirrorProgram(line, observer);

    const QList<FoundFile> files =
        CollectFiles(line.nativePaths, line.recursive, line.settings.ExtensionFilter);
    const int32_t outputFormat =
        line.mode == CommandLine::Mode::Convert ? line.settings.output.outputFormat : 0;
    EngineResources engine;
    const EngineStartReport started = StartEngineFor(
        engine, outputFormat, [&files](int32_t code) { return AnyFileOfFormat(files, code); }, *observer);

    FileListModel rows;
    {
        // Leased for the reading, so that a reading thread of its own is handed other contexts.
        ReadingContexts contexts;
        ReadFiles(
            files, contexts, JobsFor(line.settings.jobs),
            [&](const QString& text) { observer->printError(text); }, rows, line.audioStream);
    }

    if (line.mode == CommandLine::Mode::Info) {
        // A few hundred lines a write: a flush for every line would cost a system call per file.
        constexpr int kLinesPerWrite = 256;
        const std::vector<QString> loudness = line.infoLoudness
                                                  ? MeasureListedFiles(rows, JobsFor(line.settings.jobs))
                                                  : std::vector<QString>();
        QString lines =
            InfoHeaderLine() + (line.infoLoudness ? u'\t' + LoudnessHeaderCells() : QString()) + u'\n';
        for (int row = 0; row < rows.rowCount(); ++row) {
            lines += InfoLine(rows.row(row));
            if (line.infoLoudness)
                lines += u'\t' + loudness[size_t(row)];
            lines += u'\n';
            if ((row + 1) % kLinesPerWrite == 0) {
                Print(stdout, lines);
                lines.clear();
            }
        }
        Print(stdout, lines);
        return ExitCompleted;
    }

    if (line.dryRun)
        return PrintDryRun(rows, line.settings, *observer, stdout);

    if (const FormatStartReport* output = started.format(outputFormat)) {
        if (!output->canGoOn)
            return ExitFailed;
        if (!output->outputWarning.isEmpty())
            observer->printError(output->outputWarning);
    }
    SampleBufferOwner buffers;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const ConversionOutcome outcome = ConvertRows(rows, line.settings, observer, buffers, g_interrupted);
    // A stage left behind uses this function's objects and the libraries' statics: then the program
    // ends without destroying them. Either way the last lines name what the batch left incomplete.
    return EndProgram(outcome.exitCode, [&](const QStringList& lines) {
        for (const QString& text : lines)
            observer->printError(text);
    });
}
