/*
 * Decodes the listed files through the batch's loudness pass and lays the figures out as
 * tab-separated cells. Usable rows become conversion tasks, MeasureSources measures them, and each
 * result goes back to the row it came from. Rows without a result keep their empty cells.
 */
#include "cli/loudness_listing.h"

#include "batch/conversion_request.h"
#include "batch/loudness_pass.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_buffers.h"

#include <algorithm>
#include <memory>

std::vector<QString> MeasureListedFiles(const FileListModel& list, int threads) {
    std::vector<CConversionTask> tasks;
    std::vector<int> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const MediaEntry& entry = list.row(row).entry;
        if (entry.unreadable || entry.channels == 0 || entry.sampleRate == 0)
            continue;
        CConversionTask task;
        SetTaskSource(task, entry, list.row(row).folder, list.row(row).name);
        tasks.push_back(std::move(task));
        rows.push_back(row);
    }
    // Pointers are taken only once `tasks` is full, since growing the vector could move its
    // elements.
    std::vector<const CConversionTask*> measured;
    for (const CConversionTask& task : tasks)
        measured.push_back(&task);
    // At least one lane, as lanes.front() is used below even with no tasks; 8 threads for 3 tasks
    // give 3 lanes.
    std::vector<std::shared_ptr<SampleBuffers>> lanes(
        size_t(std::clamp<qsizetype>(threads, 1, std::max<qsizetype>(tasks.size(), 1))));
    for (auto& lane : lanes)
        lane = std::make_shared<SampleBuffers>();
    auto control = std::make_shared<ConversionControl>();
    control->running.store(true);
    control->buffers = lanes.front();
    const auto meters = MeasureSources(measured, lanes, control, kStageWaitLimit, {});

    const QString empty(QStringLiteral("\t\t"));
    std::vector<QString> cells(size_t(list.rowCount()), empty);
    // Results follow the order of `tasks`, and rows[at] leads back to the list row.
    for (size_t at = 0; at < rows.size(); ++at) {
        if (!meters[at])
            continue;
        const LoudnessFigures figures = meters[at]->figures();
        if (figures.measured)
            cells[size_t(rows[at])] = QString::asprintf("%.1f\t%.1f\t%.1f", figures.integrated, figures.range,
                                                        figures.truePeakDb());
    }
    return cells;
}

QString LoudnessHeaderCells() {
    return QStringLiteral("Loudness (LUFS)\tRange (LU)\tTrue Peak (dBTP)");
}
