// The window's list of what Mirror to Output Folder would do: each action with its reason and the
// counts, as `sonavert-cli --mirror --dry-run` prints them, with the choice to run it now.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QPlainTextEdit;

// Log lines gathered on the window's thread while a mirror is planned, before any progress window
// exists; used from that thread alone.
class LineCollector : public ConversionObserver {
public:
    void postLog(const QString& line, LogSeverity severity) override { lines.emplace_back(line, severity); }
    void ReportProgress(float, float, bool) override {}
    void setTitle(const QString&) override {}
    void setSourceText(const QString&) override {}
    void setDestinationText(const QString&) override {}
    void postDone() override {}
    void showErrorBox(const QString& text) override { lines.emplace_back(text, LOG_ERROR); }

    std::vector<std::pair<QString, LogSeverity>> lines;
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
