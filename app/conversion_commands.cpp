#include "app/conversion_commands.h"

#include "app/engine_owner.h"
#include "app/list_commands.h"
#include "app/loading_triggers.h"
#include "app/mirror_command.h"
#include "batch/batch_session.h"
#include "batch/conversion_request.h"
#include "batch/task_log_lines.h"
#include "batch/view/conversion_progress_window.h"
#include "controls/text/message_box.h"
#include "filelist/view/file_list_view.h"
#include "platform/desktop_notifications/batch_notification.h"
#include "platform/desktop_notifications/desktop_notifier.h"

#include <algorithm>

ConversionCommands::ConversionCommands(QWidget& window, FileListView& list, ListCommands& listCommands,
                                       LoadingTriggers& loading, EngineOwner& engine,
                                       ConverterSettings& settings)
    : QObject(&window), m_window(window), m_list(list), m_listCommands(listCommands), m_loading(loading),
      m_engine(engine), m_settings(settings), m_notifier(new DesktopNotifier(this)) {
    connect(m_notifier, &DesktopNotifier::activated, this, &ConversionCommands::attentionRequested);
}

void ConversionCommands::ConvertFiles(bool selectedOnly) {
    // The list is being sorted, loaded or thinned out, or a replaced load is still ending and the
    // next one waits to start: either would change the list under the batch.
    if (!m_list.isIdle() || m_loading.loader().isLoading())
        return;
    m_listCommands.removeDead();
    if (!selectedOnly && m_list.rowCount() == 0)
        return;

    // Rows are in the order the list shows them, the user's sorting and moving included.
    const FileListModel& model = m_list.listModel();
    std::vector<ConversionRow> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (selectedOnly && !(m_list.GetRowStates(row) & ROW_SELECTED))
            continue;
        const FileListRow& listed = model.row(row);
        rows.push_back({listed.name, listed.folder, &listed.entry});
    }
    ConversionRequest request = BuildConversionRequest(rows, m_settings);
    if (!request.refusal.isEmpty()) {
        ShowMessageBox(&m_window, {.icon = QMessageBox::Warning, .text = request.refusal});
        return;
    }
    if (request.tasks.empty())
        return;

    std::shared_ptr<SampleBuffers> buffers = m_engine.buffers.buffers();
    if (!buffers) {
        ShowMessageBox(&m_window, {.icon = QMessageBox::Critical, .text = tasklog::kNoSampleBuffers});
        return;
    }

    auto session = std::make_shared<BatchSession>(std::move(request),
                                                  SetupFromSettings(m_settings, std::move(buffers), nullptr));

    // The batch reads files with the instances a load would use.
    m_loading.setConverting(true);
    {
        CConvProg progress(session, {m_settings.sameAsSource, m_settings.OutputFolder}, &m_window);
        connect(&progress, &CConvProg::batchEnded, this,
                [this, &progress, &batch = *session->batch()](bool completed) {
                    notifyBatchEnd(progress, batch, completed);
                });
        emit progressWindowCreated(&progress);
        progress.exec();
    }
    m_loading.setConverting(false);
    emit conversionEnded();
}

void ConversionCommands::MirrorFolders(bool preview) {
    if (!m_list.isIdle() || m_loading.loader().isLoading())
        return;
    RunMirrorCommand(m_window, m_list.listModel(), m_loading, m_engine, m_settings, preview);
    emit conversionEnded();
}

void ConversionCommands::notifyBatchEnd(const CConvProg& progress, const ConversionBatch& batch,
                                        bool completed) {
    if (progress.isActiveWindow() || batch.control->cancelled.load())
        return;
    const auto total = static_cast<int>(batch.tasks.size());
    // A batch stops at its first failure in list order and keeps that task as the current one; the
    // tasks before it were converted.
    const int failed = std::clamp(batch.currentTaskIndex.load(), 0, total - 1);
    // A batch that went on after failures completed with fewer files converted.
    const int failures = completed ? batch.failedTasks.load() : 0;
    const BatchNotification notice =
        DescribeBatchEnd(completed, completed ? total - failures : failed, total,
                         completed ? QString() : batch.tasks[size_t(failed)].sourcePath, failures);
    m_notifier->notify(notice.summary, notice.body);
}

void ConversionCommands::setOutputFormat(int format) {
    m_settings.output.outputFormat = format;
    emit outputFormatChanged();
}
