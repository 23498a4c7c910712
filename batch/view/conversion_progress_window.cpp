#include "batch/view/conversion_progress_window.h"

#include "batch/progress_texts.h"
#include "batch/view/conversion_events.h"
#include "batch/view/conversion_log_view.h"
#include "batch/view/path_label.h"
#include "controls/keyboard/mnemonics.h"
#include "controls/text/message_box.h"
#include "controls/window_layout/screen_fit.h"
#include "controls/window_layout/window_placement.h"
#include "engine/pipeline/tick_count.h"
#include "platform/shell/shell_services.h"
#include "platform/window_state/window_state_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

namespace {

// Both live for the whole run of the program: the line numbers continue from one batch to the next.
// Touched on the user-interface thread only.
int g_progressMessages = 0;
int g_logLines = 0;

// The times, speeds and the launcher's value follow every tenth progress message; the percentages and
// bars follow each one.
constexpr int kTimesEvery = 10;
// While the batch runs the poll only notices a worker that stopped on a failure; closing waits for the
// stages and looks more often.
constexpr std::chrono::milliseconds kRunningPollInterval{250};
constexpr std::chrono::milliseconds kClosingPollInterval{50};
// The figures are painted at most this often, whatever the rate of reports.
constexpr std::chrono::milliseconds kFigureRefreshInterval{100};
// How long log lines may wait to be shown together; short enough to read as immediate.
constexpr std::chrono::milliseconds kLogFlushInterval{300};

QLabel* ValueLabel(const QString& text, const QString& widest, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As wide as the longest value it shows, and of a fixed size: the row never moves, and a new value
    // repaints the label alone instead of laying out the window again.
    label->setFixedSize(label->fontMetrics().horizontalAdvance(widest) + 4, label->sizeHint().height());
    return label;
}

} // namespace

CConvProg::CConvProg(std::shared_ptr<BatchSession> session, Destination destination, QWidget* parent)
    : QDialog(parent), m_session(std::move(session)), m_destination(std::move(destination)),
      m_observer(std::make_shared<WindowObserver>(this)), m_clock(TickCount) {
    m_session->setObserver(m_observer);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    buildControls();
    resize(620, 470);
    WindowStateStore store;
    RestorePlacement(this, ProgressWindowPlacementKey, store);
    // Also a placement stored on a larger screen, or at another scale: the buttons stay on the screen.
    BoundToScreen(this);

    m_figureRefresh.setSingleShot(true);
    m_figureRefresh.setInterval(kFigureRefreshInterval);
    connect(&m_figureRefresh, &QTimer::timeout, this, &CConvProg::showPendingFigures);
    m_logFlush.setSingleShot(true);
    m_logFlush.setInterval(kLogFlushInterval);
    connect(&m_logFlush, &QTimer::timeout, this, &CConvProg::showPendingLines);
    connect(&m_stagePoll, &QTimer::timeout, this, &CConvProg::pollStages);
}

CConvProg::~CConvProg() {
    m_observer->detach();
    m_launcher.setState(LauncherProgress::State::None);
}

QWidget* CConvProg::buildFigureGroup(const QString& title, const QString& name, FigureRow& row) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    row.bar = new QProgressBar;
    row.bar->setObjectName(name + QStringLiteral("Bar"));
    row.bar->setRange(0, 100);
    row.bar->setValue(0);
    row.bar->setTextVisible(false);
    row.bar->setAccessibleName(title);
    row.bar->setAccessibleDescription(name == QStringLiteral("file")
                                          ? QStringLiteral("How much of the current file is converted")
                                          : QStringLiteral("How much of the whole batch is converted"));
    // Flat bars: the default style animates stripes on a running bar at the screen's frame rate, which
    // would cost more than everything else the window does during a batch.
    row.bar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid palette(mid); background: palette(base); min-height: 14px; }"
        "QProgressBar::chunk { background: palette(highlight); }"));
    layout->addWidget(row.bar);

    row.done = ValueLabel(QStringLiteral("0.00%"), QStringLiteral("100.00%"), name + QStringLiteral("Done"));
    row.speed =
        ValueLabel(QStringLiteral("0.00x"), QStringLiteral(" 999.99x"), name + QStringLiteral("Speed"));
    row.elapsed =
        ValueLabel(QStringLiteral("00:00:00"), QStringLiteral("000:00:00"), name + QStringLiteral("Elapsed"));
    row.eta =
        ValueLabel(QStringLiteral("00:00:00"), QStringLiteral("000:00:00"), name + QStringLiteral("Eta"));
    // The four pairs keep their places relative to the width of the window.
    auto* figures = new QHBoxLayout;
    const std::pair<const char*, QLabel*> pairs[] = {
        {"Done:", row.done}, {"Speed:", row.speed}, {"Elapsed:", row.elapsed}, {"ETA:", row.eta}};
    for (const auto& [caption, value] : pairs) {
        if (value != row.done)
            figures->addStretch(1);
        figures->addWidget(new QLabel(QString::fromLatin1(caption)));
        figures->addWidget(value);
    }
    layout->addLayout(figures);
    return group;
}

void CConvProg::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFigureGroup(QStringLiteral("Current Progress"), QStringLiteral("file"), m_file));
    layout->addWidget(buildFigureGroup(QStringLiteral("Overall Progress"), QStringLiteral("total"), m_total));

    auto* paths = new QGridLayout;
    m_source = new PathLabel;
    m_source->setObjectName(QStringLiteral("source"));
    m_target = new PathLabel;
    m_target->setObjectName(QStringLiteral("destination"));
    paths->addWidget(new QLabel(QStringLiteral("Source:")), 0, 0);
    paths->addWidget(m_source, 0, 1);
    paths->addWidget(new QLabel(QStringLiteral("Destination:")), 1, 0);
    paths->addWidget(m_target, 1, 1);
    paths->setColumnStretch(1, 1);
    layout->addLayout(paths);

    m_log = new ConversionLogView;
    m_log->setAccessibleName(QStringLiteral("Conversion log"));
    m_log->setAccessibleDescription(
        QStringLiteral("What the batch did, a line each, with its number and time"));
    layout->addWidget(m_log, 1);

    m_clear = new MnemonicButton(QStringLiteral("C&lear"));
    m_pause = new MnemonicButton(QStringLiteral("&Pause"));
    m_cancel = new MnemonicButton(QStringLiteral("&Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_clear, m_pause, m_cancel}) {
        // No default button while the batch runs: Enter must not press one.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Every line logged before the click goes, also one still waiting to be shown.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_logFlush.stop();
        m_pendingLines.clear();
        m_log->clearLines();
    });
    connect(m_pause, &QPushButton::clicked, this, &CConvProg::onPauseClicked);
    connect(m_cancel, &QPushButton::clicked, this, &CConvProg::onCancelClicked);
}

void CConvProg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The worker starts once the window is on screen, so its first lines have somewhere to go.
    if (m_phase == Phase::Ready)
        QMetaObject::invokeMethod(this, &CConvProg::startBatch, Qt::QueuedConnection);
}

void CConvProg::startBatch() {
    if (m_phase != Phase::Ready)
        return;
    m_phase = Phase::Running;
    m_launcher.setState(LauncherProgress::State::Normal);
    QCoreApplication::postEvent(this, new ProgressEvent(0, 0, nullptr));
    m_session->start(); // a refused thread is logged and leaves `running` cleared: the poll sees it stopped
    m_stagePoll.start(kRunningPollInterval);
}

bool CConvProg::isRunning() const {
    return m_session->isRunning();
}

void CConvProg::customEvent(QEvent* event) {
    switch (int(event->type())) {
    case WM_CONV_PROGRESS: {
        const auto* progress = static_cast<ProgressEvent*>(event);
        onProgress(progress->filePercent, progress->batchPercent);
        break;
    }
    case WM_CONV_LOG: {
        const auto* log = static_cast<LogEvent*>(event);
        addLogLine(log->line, log->severity);
        break;
    }
    case WM_CONV_DONE:
        onDone();
        break;
    case ConvTextEvent: {
        const auto* text = static_cast<TextEvent*>(event);
        onText(text->target, text->text);
        break;
    }
    case ConvErrorBoxEvent:
        showErrorBox(static_cast<ErrorBoxEvent*>(event)->text);
        break;
    default:
        QDialog::customEvent(event);
    }
}

void CConvProg::onProgress(float filePercent, float batchPercent) {
    if (!isRunning())
        return;
    ++g_progressMessages;
    filePercent = std::min(filePercent, 100.0f);
    batchPercent = std::min(batchPercent, 100.0f);
    m_pendingTexts[m_file.done] = PercentText(filePercent);
    m_pendingTexts[m_total.done] = PercentText(batchPercent);
    m_pendingBars[m_total.bar] = int(batchPercent);
    m_pendingBars[m_file.bar] = int(filePercent);
    if (g_progressMessages % kTimesEvery == 0)
        updateTimes(filePercent, batchPercent);
    // A report is shown at once unless one was shown less than a refresh ago; then the latest figures
    // follow at the end of that time. Reports bunch up when tasks end together.
    if (!m_figureRefresh.isActive())
        showPendingFigures();
}

void CConvProg::showPendingFigures() {
    if (m_pendingTexts.isEmpty() && m_pendingBars.isEmpty())
        return;
    for (auto text = m_pendingTexts.cbegin(); text != m_pendingTexts.cend(); ++text)
        text.key()->setText(text.value());
    for (auto bar = m_pendingBars.cbegin(); bar != m_pendingBars.cend(); ++bar) {
        // A progress bar paints itself at once when its value changes; this way it is painted with the
        // labels in the window's next paint instead.
        bar.key()->setUpdatesEnabled(false);
        bar.key()->setValue(bar.value());
        bar.key()->setUpdatesEnabled(true);
    }
    m_pendingTexts.clear();
    m_pendingBars.clear();
    m_figureRefresh.start();
}

void CConvProg::updateTimes(float filePercent, float batchPercent) {
    const ConversionBatch& batch = *m_session->batch();
    const uint32_t now = m_clock();
    const float fileElapsed = float(now - batch.taskStartTick.load()) / 1000.0f;
    const float totalElapsed = float(now - batch.batchStartTick.load()) / 1000.0f;
    // Too early in the file for a speed or an estimate that means anything.
    if (fileElapsed <= 0.1f)
        return;
    m_pendingTexts[m_file.elapsed] = ClockText(fileElapsed);
    if (filePercent > 0)
        m_pendingTexts[m_file.eta] = ClockText(TimeLeft(filePercent, fileElapsed));
    m_pendingTexts[m_total.elapsed] = ClockText(totalElapsed);
    if (batchPercent > 0)
        m_pendingTexts[m_total.eta] = ClockText(TimeLeft(batchPercent, totalElapsed));
    const ConversionControl& control = *batch.control;
    m_pendingTexts[m_file.speed] = SpeedText(control.secondsDoneFile.load(), fileElapsed);
    m_pendingTexts[m_total.speed] = SpeedText(control.secondsDoneTotal.load(), totalElapsed);
    m_launcher.setValue(int(batchPercent) / 100.0);
}

void CConvProg::addLogLine(const QString& text, LogSeverity severity) {
    ++g_logLines;
    m_pendingLines.push_back({LogNumberText(g_logLines),
                              QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), text, severity});
    if (severity > LOG_INFO)
        m_launcher.setUrgent(true);
    // Lines come in bursts, a task's block at a time: they go into the list together, a moment later,
    // so the list is painted once per burst rather than once per line.
    if (!m_logFlush.isActive())
        m_logFlush.start();
}

void CConvProg::showPendingLines() {
    m_logFlush.stop();
    if (!m_pendingLines.empty())
        m_log->appendLines(std::exchange(m_pendingLines, {}));
}

void CConvProg::onDone() {
    // A batch that was cancelled while its last report was on the way is not finished.
    if (m_phase != Phase::Running)
        return;
    m_session->endRun();
    m_phase = Phase::Completed;
    // Figures still waiting for their refresh are out of date now.
    m_figureRefresh.stop();
    m_pendingTexts.clear();
    m_pendingBars.clear();
    for (FigureRow* row : {&m_file, &m_total}) {
        row->done->setText(QStringLiteral("100.00%"));
        row->bar->setValue(100);
        row->eta->setText(QStringLiteral("00:00:00"));
    }
    showFinishButtons();
    setWindowTitle(QStringLiteral("Finished Converting"));
    // A batch that went on after failures has ended on the list of them.
    if (m_session->batch()->failedTasks.load() == 0)
        addLogLine(FinishedText(), LOG_INFO);
    m_launcher.setValue(1.0);
    announceEnd(true);
}

void CConvProg::announceEnd(bool completed) {
    // Whoever hears of the end sees the whole log.
    showPendingLines();
    if (!std::exchange(m_ended, true))
        emit batchEnded(completed);
}

void CConvProg::onText(int target, const QString& text) {
    switch (target) {
    case TextEvent::Title:
        // The worker's "Converting %d/%d" must not replace what an abort or the end put there.
        if (m_phase == Phase::Running)
            setWindowTitle(text);
        break;
    case TextEvent::Source:
        m_source->setPath(text);
        break;
    case TextEvent::Destination:
        m_target->setPath(text);
        break;
    }
}

void CConvProg::showErrorBox(const QString& text) {
    ShowMessageBox(this, {.icon = QMessageBox::Critical, .text = text});
}

void CConvProg::onPauseClicked() {
    if (m_phase == Phase::Running && isRunning()) {
        const bool paused = !m_session->isPaused();
        m_session->setPaused(paused);
        m_pause->setMarkedText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
        return;
    }
    if (!m_destination.sameAsSource)
        openOutputFolder();
}

void CConvProg::openOutputFolder() {
    if (Shell().open(QUrl::fromLocalFile(m_destination.outputFolder)))
        return;
    // Without a word the click would look ignored; the path lets the user open the folder another way.
    OpenMessageBox(this, {.icon = QMessageBox::Warning,
                          .text = QStringLiteral("No file manager could be started to open the folder:\n\n%1")
                                      .arg(QDir::toNativeSeparators(m_destination.outputFolder))});
}

void CConvProg::onCancelClicked() {
    if (m_phase == Phase::Aborting || m_phase == Phase::Closing)
        return;
    if (m_phase == Phase::Running && isRunning()) {
        // The encoders halt at their next check while the user decides.
        const bool pausedBefore = m_session->setPaused(true);
        if (ShowMessageBox(this, {.icon = QMessageBox::Question,
                                  .text = QStringLiteral("Do You Want to Cancel?"),
                                  .buttons = QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes) {
            // Only the pause that the question caused is lifted; a batch the user had paused stays so.
            m_session->setPaused(pausedBefore);
            return;
        }
        // The batch may have ended while the question was open; then there is nothing to stop.
        if (m_phase == Phase::Running && isRunning()) {
            abort();
            return;
        }
    }
    closeWhenStagesEnd();
}

void CConvProg::abort() {
    m_launcher.setState(LauncherProgress::State::Indeterminate);
    m_session->cancel();
    m_pause->setEnabled(false);
    m_cancel->setEnabled(false);
    setWindowTitle(AbortingText());
    announceEnd(false);
    m_phase = Phase::Aborting;
    m_stagePoll.start(kClosingPollInterval);
    pollStages();
}

void CConvProg::closeWhenStagesEnd() {
    m_session->waitForStages();
    m_phase = Phase::Closing;
    m_stagePoll.start(kClosingPollInterval);
    pollStages();
}

void CConvProg::pollStages() {
    switch (m_phase) {
    case Phase::Running:
        // A batch that completed has its end message on the way.
        if (m_session->state() == BatchSession::State::Failed)
            enterStopped();
        return;
    case Phase::Aborting:
    case Phase::Closing:
        // A thread left behind holds an observer that drops whatever it still reports.
        if (m_session->pollStages())
            finishClose();
        return;
    default:
        m_stagePoll.stop();
    }
}

void CConvProg::enterStopped() {
    m_phase = Phase::Stopped;
    m_stagePoll.stop();
    // The batch ended on a failure: the buttons say what they now do.
    showFinishButtons();
    announceEnd(false);
}

void CConvProg::showFinishButtons() {
    m_pause->setMarkedText(QStringLiteral("&Open Dir"));
    m_pause->setEnabled(!m_destination.sameAsSource);
    m_cancel->setMarkedText(QStringLiteral("&Finish"));
    // The batch is over: Enter presses Finish, as Esc does.
    m_cancel->setDefault(true);
}

void CConvProg::finishClose() {
    m_phase = Phase::Closing;
    m_stagePoll.stop();
    // The batch's last words (what it removed, what it left) go into the log before it closes.
    showPendingLines();
    WindowStateStore store;
    SavePlacementOrWarn(this, ProgressWindowPlacementKey, store);
    m_observer->detach();
    m_launcher.setState(LauncherProgress::State::None);
    done(0);
}

void CConvProg::closeEvent(QCloseEvent* event) {
    // The close box is the Cancel button.
    event->ignore();
    onCancelClicked();
}

void CConvProg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        // While the batch runs these keys do nothing; once it is over they press Finish, which
        // closes the window the way its click does.
        if ((m_phase == Phase::Completed || m_phase == Phase::Stopped) && m_cancel->isEnabled())
            m_cancel->click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
