// TerminalObserver: the progress window's log and progress figures, printed on a terminal.
#pragma once

#include "batch/batch_runner.h"
#include "engine/pipeline/conversion_observer.h"

#include <cstdio>
#include <memory>
#include <mutex>

// Log lines go to standard output (errors to standard error, red on a terminal), numbered and timed
// as the progress window numbers them. While a batch runs, a terminal on standard error also shows a
// live line with the file's and the batch's percentage, speed and time left.
// Every text is printed with its control characters made visible (see engine/visible_text.h): log lines and
// the progress line quote file names, which may hold anything.
class TerminalObserver : public ConversionObserver {
public:
    struct Streams {
        FILE* out = stdout;
        FILE* err = stderr;
        bool colour = false;       // the error stream is a terminal
        bool progressLine = false; // draw the live progress line on the error stream
    };

    TerminalObserver(Streams streams, bool quiet);

    // The batch whose clocks and counters the progress line reads; set before the batch starts.
    void watch(std::weak_ptr<ConversionBatch> batch);
    // Removes the progress line, so whatever follows starts on a clean line.
    void finishProgress();
    // A message outside the batch log (unreadable files, start-up problems), printed as one error line:
    // every control character, line breaks too, is made visible, so a quoted name cannot forge a line.
    void printError(const QString& text);

    void postLog(const QString& line, LogSeverity severity) override;
    void ReportProgress(float filePercent, float batchPercent, bool final) override;
    void setTitle(const QString& title) override;
    void setSourceText(const QString&) override {}
    void setDestinationText(const QString&) override {}
    void postDone() override;
    void showErrorBox(const QString& text) override;

    bool done() const;

private:
    void printLine(const QString& text, LogSeverity severity);
    void writeError(const QString& text);
    void drawProgress();
    void clearProgress();

    Streams m_streams;
    bool m_quiet;
    mutable std::mutex m_mutex;
    std::weak_ptr<ConversionBatch> m_batch;
    QString m_title;
    float m_filePercent = 0;
    float m_batchPercent = 0;
    bool m_progressShown = false;
    bool m_done = false;
};
