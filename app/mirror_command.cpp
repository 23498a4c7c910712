#include "app/mirror_command.h"

#include "app/engine_owner.h"
#include "app/loading_triggers.h"
#include "app/mirror_preview_dialog.h"
#include "batch/batch_session.h"
#include "batch/mirror/mirror_record.h"
#include "batch/mirror/mirror_run.h"
#include "batch/mirror/mirror_scan.h"
#include "batch/task_log_lines.h"
#include "batch/view/conversion_progress_window.h"
#include "batch/view/window_observer.h"
#include "controls/text/message_box.h"
#include "filelist/file_list_model.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

const QString kTitle = QStringLiteral("Mirror to Output Folder");
// A plan that takes longer than this shows its small window with Cancel.
constexpr int kPlanningShownAfterMs = 500;
constexpr int kPlanningPollMs = 20;

// The run's lines go to the lines gathered while planning until the progress window exists, then to
// its log. Its target is set on the window's thread before the batch's worker starts and read by
// whoever logs (the window's thread, then the worker); the mutex covers the one change.
class RelayObserver : public ConversionObserver {
public:
    explicit RelayObserver(std::shared_ptr<ConversionObserver> target) : m_target(std::move(target)) {}
    void setTarget(std::shared_ptr<ConversionObserver> target) {
        std::lock_guard lock(m_mutex);
        m_target = std::move(target);
    }
    void postLog(const QString& line, LogSeverity severity) override { target()->postLog(line, severity); }
    void ReportProgress(float file, float batch, bool final) override {
        target()->ReportProgress(file, batch, final);
    }
    void setTitle(const QString& title) override { target()->setTitle(title); }
    void setSourceText(const QString& path) override { target()->setSourceText(path); }
    void setDestinationText(const QString& path) override { target()->setDestinationText(path); }
    void postDone() override { target()->postDone(); }
    void showErrorBox(const QString& text) override { target()->showErrorBox(text); }

private:
    std::shared_ptr<ConversionObserver> target() {
        std::lock_guard lock(m_mutex);
        return m_target;
    }
    std::mutex m_mutex;
    std::shared_ptr<ConversionObserver> m_target;
};

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool Ask(QWidget& window, const QString& text) {
    return ShowMessageBox(&window, {.icon = QMessageBox::Question,
                                    .title = kTitle,
                                    .text = text,
                                    .buttons = QMessageBox::Yes | QMessageBox::No,
                                    .defaultButton = QMessageBox::No}) == QMessageBox::Yes;
}

// The questions a terminal answers with --create and --adopt; false when the user said no.
bool AskWhatTheFolderNeeds(QWidget& window, MirrorRequest& request) {
    const QString root = request.root;
    if (request.adopt || request.create)
        return true; // asked already, for the preview
    if (!QFileInfo::exists(root)) {
        if (request.dryRun)
            return true; // the preview says why it cannot go on
        request.create =
            Ask(window, QStringLiteral("The output folder %1 does not exist. Is its device mounted?\n\n"
                                       "Create the folder and mirror into it?")
                            .arg(Shown(root)));
        return request.create;
    }
    if (!QFileInfo::exists(MirrorRecord::pathIn(root)) &&
        FolderHoldsFiles(root, MirrorRun::ignoredInNewMirror())) {
        request.adopt =
            Ask(window, QStringLiteral("The output folder %1 holds files but is not a mirror yet.\n\n"
                                       "Take it in? The outputs in it that match their sources are "
                                       "recorded as the mirror's; every other file is left alone.")
                            .arg(Shown(root)));
        return request.adopt;
    }
    return true;
}

// Plans on a thread of its own, so that the window goes on drawing while changed sources are decoded
// to compare their audio; a small window offers Cancel when it takes longer than a moment. The planning
// thread never waits for the window's; the window's thread only looks whether it has ended. False, with
// the reason shown unless the user cancelled, when the mirror cannot go on.
bool Prepare(QWidget& window, MirrorRun& run) {
    QString refusal; // written by the planning thread, read once it has ended
    std::atomic<bool> planned{false};
    std::thread planner([&] {
        refusal = run.prepare();
        planned.store(true);
    });
    QProgressDialog waiting(QStringLiteral("Comparing the folders with the mirror..."),
                            QStringLiteral("Cancel"), 0, 0, &window);
    waiting.setWindowTitle(kTitle);
    waiting.setWindowModality(Qt::WindowModal);
    waiting.setMinimumDuration(kPlanningShownAfterMs);
    QObject::connect(&waiting, &QProgressDialog::canceled, &waiting, [&run] { run.cancel(); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (planned.load())
            loop.quit();
    });
    poll.start(kPlanningPollMs);
    loop.exec();
    planner.join();
    const bool cancelled = waiting.wasCanceled();
    waiting.reset();
    if (refusal.isEmpty())
        return true;
    if (!cancelled)
        ShowMessageBox(&window, {.icon = QMessageBox::Warning, .title = kTitle, .text = refusal});
    return false;
}

} // namespace

QStringList MirrorSourceFolders(const FileListModel& model) {
    QStringList folders;
    for (int row = 0; row < model.rowCount(); ++row) {
        const FileListRow& listed = model.row(row);
        QString folder = listed.entry.addedFrom.isEmpty() ? listed.folder : listed.entry.addedFrom;
        folder = QDir::cleanPath(folder);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    folders.sort();
    QStringList outer;
    for (const QString& folder : std::as_const(folders)) {
        if (outer.isEmpty() || !(folder + u'/').startsWith(outer.last() + u'/'))
            outer.append(folder);
    }
    return outer;
}

void RunMirrorCommand(QWidget& window, const FileListModel& model, LoadingTriggers& loading,
                      EngineOwner& engine, const ConverterSettings& settings, bool preview) {
    if (settings.sameAsSource) {
        ShowMessageBox(&window,
                       {.icon = QMessageBox::Information,
                        .title = kTitle,
                        .text = QStringLiteral("A mirror needs an output folder: choose \"Save Files To\" "
                                               "in Options.")});
        return;
    }
    MirrorRequest request;
    request.root = settings.OutputFolder;
    request.sources = MirrorSourceFolders(model);
    request.settings = settings;
    request.deleteRemoved = settings.mirrorRemoved == ConverterSettings::MirrorDeletes;
    request.dryRun = preview;
    if (request.sources.isEmpty()) {
        ShowMessageBox(&window, {.icon = QMessageBox::Information,
                                 .title = kTitle,
                                 .text = QStringLiteral("Add the folders to mirror to the list first.")});
        return;
    }
    if (!AskWhatTheFolderNeeds(window, request))
        return;

    auto collector = std::make_shared<LineCollector>();
    auto relay = std::make_shared<RelayObserver>(collector);
    if (preview) {
        MirrorRun dry(request, relay);
        if (!Prepare(window, dry))
            return;
        dry.listActions(true, true);
        MirrorPreviewDialog list(QStringLiteral("Preview: ") + kTitle, collector->lines, true, &window);
        if (list.exec() != QDialog::Accepted)
            return;
        collector->lines.clear();
        request.dryRun = false;
        if (!AskWhatTheFolderNeeds(window, request))
            return;
    }

    // Shared with the batch's worker, which records each converted file through it: kept alive until the
    // worker has ended, or for good when a stage of it was left behind.
    auto run = std::make_shared<MirrorRun>(request, relay);
    if (!Prepare(window, *run))
        return;
    run->listActions(false, false);
    run->applyFileActions();
    std::shared_ptr<SampleBuffers> buffers = engine.buffers.buffers();
    if (!buffers) {
        ShowMessageBox(&window, {.icon = QMessageBox::Critical, .text = tasklog::kNoSampleBuffers});
        return;
    }
    const std::shared_ptr<BatchSession> session =
        run->conversionSession(SetupFromSettings(settings, std::move(buffers), nullptr));
    if (!session) {
        run->finish(false);
        MirrorPreviewDialog done(kTitle, collector->lines, false, &window);
        done.exec();
        return;
    }

    loading.setConverting(true);
    bool finished = false;
    {
        CConvProg progress(session, {false, settings.OutputFolder}, &window);
        for (const auto& [line, severity] : collector->lines)
            progress.observer()->postLog(line, severity);
        relay->setTarget(progress.observer());
        // The album gains and the end line go into the log while the window still shows it, once the
        // worker has ended: the window's thread keeps serving the worker's last reports meanwhile.
        auto* poll = new QTimer(&progress);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &progress, [&, poll] {
            if (!session->wait(std::chrono::milliseconds(0)) || BatchSession::stagesStillRunning())
                return;
            poll->stop();
            run->finish(session->state() == BatchSession::State::Cancelled);
            finished = true;
        });
        QObject::connect(&progress, &CConvProg::batchEnded, poll, qOverload<>(&QTimer::start));
        progress.exec();
        relay->setTarget(collector);
    }
    if (!finished) {
        if (session->wait(std::chrono::milliseconds(0)) && !BatchSession::stagesStillRunning())
            run->finish(true);
        else
            new std::shared_ptr<MirrorRun>(run); // a stage left behind may still record through it
    }
    loading.setConverting(false);
}
