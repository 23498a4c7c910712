// HeadlessObserver: records what the engine and the batch runner report, for tests.
#pragma once

#include "engine/pipeline/conversion_observer.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class HeadlessObserver : public ConversionObserver {
public:
    struct Line {
        QString text;
        LogSeverity severity;
        QString title; // the title in force when the line came
    };
    struct Progress {
        float file;
        float batch;
        bool final;
        QString title; // the title in force when the report came
    };

    void postLog(const QString& line, LogSeverity severity) override;
    void ReportProgress(float filePercent, float batchPercent, bool final) override;
    void setTitle(const QString& title) override;
    void setSourceText(const QString& path) override;
    void setDestinationText(const QString& path) override;
    void postDone() override;
    void showErrorBox(const QString& text) override;

    // A snapshot: lines posted after the call don't appear in it, so a waiting test has to call
    // again.
    std::vector<Line> lines() const;
    QStringList texts() const;
    QStringList errors() const;
    std::vector<Progress> progress() const;
    QStringList titles() const;
    QString sourceText() const;
    QString destinationText() const;
    // False until the first postDone(), then true for the object's lifetime, even if the observer
    // is reused.
    bool done() const;
    QStringList errorBoxes() const;

private:
    // Guards all the fields below; mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::vector<Progress> m_progress;
    QStringList m_titles;
    QString m_source;
    QString m_destination;
    bool m_done = false;
    // Separate from m_lines, so errors() doesn't include these texts.
    QStringList m_errorBoxes;
};
