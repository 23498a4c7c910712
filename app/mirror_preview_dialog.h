// The window's list of what Mirror to Output Folder would do: each action with its reason and the
// counts, as `sonavert-cli --mirror --dry-run` prints them, with the choice to run it now.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <QDialog>
#include <QString>
#include <mutex>
#include <utility>
#include <vector>

class QPlainTextEdit;

// Log lines gathered while a mirror is planned (on its planning thread) and acts before any progress
// window exists (on the window's thread); one thread writes at a time, and the window's reads `lines`
// once the planning thread has ended. The mutex covers appends all the same.
class LineCollector : public ConversionObserver {
public:
    void postLog(const QString& line, LogSeverity severity) override {
        std::lock_guard lock(m_mutex);
        lines.emplace_back(line, severity);
    }
    void ReportProgress(float, float, bool) override {}
    void setTitle(const QString&) override {}
    void setSourceText(const QString&) override {}
    void setDestinationText(const QString&) override {}
    void postDone() override {}
    void showErrorBox(const QString& text) override { postLog(text, LOG_ERROR); }

    std::vector<std::pair<QString, LogSeverity>> lines;

private:
    std::mutex m_mutex;
};

class MirrorPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `canRun`: the dialog offers "Mirror Now", which closes it accepted.
    MirrorPreviewDialog(const QString& title, const std::vector<std::pair<QString, LogSeverity>>& lines,
                        bool canRun, QWidget* parent);

private:
    QPlainTextEdit* m_log;
};
