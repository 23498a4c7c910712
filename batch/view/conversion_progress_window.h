// CConvProg: the window that runs one batch and shows its progress: for the current file and for the
// whole batch a bar, the percentage, the speed against real time, the elapsed time and the time left;
// the current source and destination; and a coloured, numbered log. Pause, Resume and Cancel while it
// runs; Open Dir and Finish when it is done.
#pragma once

#include "batch/batch_session.h"
#include "batch/view/conversion_log_view.h"
#include "batch/view/window_observer.h"
#include "platform/launcher_progress/launcher_progress.h"

#include <QDialog>
#include <QHash>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class PathLabel;
class QLabel;
class QProgressBar;
class MnemonicButton;

class CConvProg : public QDialog {
    Q_OBJECT
public:
    // Where converted files go: next to their sources, or into one output folder that Open Dir opens.
    struct Destination {
        bool sameAsSource = true;
        QString outputFolder;
    };
    using Clock = std::function<uint32_t()>;

    // The session's batch reports to the window from now on; the window starts it once it is on screen.
    CConvProg(std::shared_ptr<BatchSession> session, Destination destination, QWidget* parent = nullptr);
    ~CConvProg() override;

    // The millisecond tick the clocks read; the batch's start ticks come from the same clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    const std::shared_ptr<WindowObserver>& observer() const { return m_observer; }
    LauncherProgress& launcher() { return m_launcher; }

    // Escape does nothing; the window closes through its buttons and close box only.
    void reject() override {}

signals:
    // The batch is over: completed, or stopped by a failure or a cancel. Sent once.
    void batchEnded(bool completed);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    enum class Phase { Ready, Running, Aborting, Completed, Stopped, Closing };
    // One row of figures: the current file or the whole batch.
    struct FigureRow {
        QProgressBar* bar = nullptr;
        QLabel* done = nullptr;
        QLabel* speed = nullptr;
        QLabel* elapsed = nullptr;
        QLabel* eta = nullptr;
    };

    void buildControls();
    QWidget* buildFigureGroup(const QString& title, const QString& name, FigureRow& row);
    void startBatch();

    void onProgress(float filePercent, float batchPercent);
    void updateTimes(float filePercent, float batchPercent);
    void showPendingFigures();
    void addLogLine(const QString& text, LogSeverity severity);
    void showPendingLines();
    void onDone();
    void announceEnd(bool completed);
    void onText(int target, const QString& text);
    void showErrorBox(const QString& text);

    void onPauseClicked();
    void onCancelClicked();
    void abort();
    void openOutputFolder();
    // Closes once the stage threads have ended, each given at most a second, without blocking.
    void closeWhenStagesEnd();
    void pollStages();
    void enterStopped();
    // Open Dir and Finish in place of Pause and Cancel, Finish pressed by Enter.
    void showFinishButtons();
    void finishClose();
    bool isRunning() const;

    std::shared_ptr<BatchSession> m_session;
    const Destination m_destination;
    std::shared_ptr<WindowObserver> m_observer;
    LauncherProgress m_launcher;
    Clock m_clock;
    Phase m_phase = Phase::Ready;
    bool m_ended = false;

    // Notices a batch that stopped on a failure, and drives the session's wait for its threads while
    // closing.
    QTimer m_stagePoll;

    // Figures of reports that came within a refresh of the last one shown.
    QHash<QLabel*, QString> m_pendingTexts;
    QHash<QProgressBar*, int> m_pendingBars;
    QTimer m_figureRefresh;
    std::vector<ConversionLogView::Line> m_pendingLines; // numbered and timed, not yet in the list
    QTimer m_logFlush;

    FigureRow m_file;
    FigureRow m_total;
    PathLabel* m_source = nullptr;
    PathLabel* m_target = nullptr;
    ConversionLogView* m_log = nullptr;
    MnemonicButton* m_clear = nullptr;
    MnemonicButton* m_pause = nullptr;
    MnemonicButton* m_cancel = nullptr;
};
