/*
 * Works out loudness per album in two separate ways. Before converting, measureAlbums() reads the
 * sources and stores one gain per album, which albumLevel() then hands out together with each
 * track's own figures. While tasks are logged, noteLogged() collects the converted runs and, at an
 * album's last task, writes the album gain into their outputs. Both rest on the album keys the
 * constructor builds, and all indexes are positions in the batch's task list, so that list must
 * keep its order and size.
 */
#include "batch/album_loudness.h"

#include "batch/loudness_pass.h"
#include "batch/task_log_lines.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/tick_count.h"

#include <algorithm>

using namespace tasklog;

namespace {
// The pass reports its progress as often as a conversion does.
constexpr uint32_t kMeasuringReportMs = 100;
} // namespace

// m_albumOf gets an entry for each task even when album gain is off. The keys are then empty, and
// the other methods take an empty key to mean that there is nothing to do.
AlbumLoudness::AlbumLoudness(ConversionBatch& batch) : m_batch(batch), m_albumOf(batch.tasks.size()) {
    if (!batch.albumGain)
        return;
    for (size_t i = 0; i < batch.tasks.size(); ++i) {
        const CConversionTask& task = batch.tasks[i];
        if (task.album.isEmpty())
            continue;
        // The album artist wins over the track artist, so a compilation stays one album; without
        // it, tracks by different artists fall into different albums. The line break lets
        // section() take the album name out again: "A\nB" gives "B".
        m_albumOf[i] = (task.albumArtist.isEmpty() ? task.artist : task.albumArtist) + u'\n' + task.album;
        // Counts the album's tasks; noteLogged() counts them down again.
        ++m_albums[m_albumOf[i]].remaining;
    }
}

// The same condition under which noteLogged() counts a task towards its album.
bool AlbumLoudness::awaitsAlbumGain(size_t index) const {
    return m_batch.measureLoudness && !m_albumOf[index].isEmpty();
}

// Albums whose every output is up to date and skipped are not read.
void AlbumLoudness::measureAlbums(std::span<const std::shared_ptr<SampleBuffers>> lanes,
                                  const std::vector<char>& upToDate) {
    QHash<QString, bool> needed;
    for (size_t i = 0; i < m_batch.tasks.size(); ++i) {
        // An index beyond the end of upToDate counts as not up to date, so an empty vector makes
        // every album needed.
        if (!m_albumOf[i].isEmpty() && (i >= upToDate.size() || !upToDate[i]))
            needed[m_albumOf[i]] = true;
    }
    std::vector<const CConversionTask*> tasks;
    // Maps a position in the measuring pass back to the batch: tasks[at] is
    // m_batch.tasks[indexes[at]].
    std::vector<size_t> indexes;
    for (size_t i = 0; i < m_batch.tasks.size(); ++i) {
        // One outdated file brings in its whole album, because the gain is that of all its files:
        // with two of three up to date, all three are still read.
        if (needed.contains(m_albumOf[i])) {
            tasks.push_back(&m_batch.tasks[i]);
            indexes.push_back(i);
        }
    }
    if (tasks.empty())
        return;
    ConversionObserver& observer = *m_batch.control->observer;
    ConversionControl& control = *m_batch.control;
    // Each album's files still to be measured, and the meters of those that were.
    QHash<QString, int> unmeasured;
    for (size_t index : indexes)
        ++unmeasured[m_albumOf[index]];
    QHash<QString, std::vector<const LoudnessMeter*>> albums;
    std::vector<char> finished(tasks.size(), 0);
    size_t current = 0;
    MeasuringCalls calls;
    calls.started = [&](size_t at) {
        current = at;
        m_batch.taskStartTick.store(TickCount());
        observer.setTitle(QStringLiteral("Measuring loudness %1/%2").arg(at + 1).arg(tasks.size()));
        observer.setSourceText(ShownSource(*tasks[at]));
        observer.setDestinationText(QString());
    };
    calls.finished = [&](size_t at, const std::shared_ptr<LoudnessMeter>& meter) {
        finished[at] = 1;
        const QString& key = m_albumOf[indexes[at]];
        if (meter)
            albums[key].push_back(meter.get());
        // A file without a meter counts down too, so it cannot hold up its album. Of three files
        // with one unmeasured, the third call levels the album from two meters.
        if (--unmeasured[key] == 0)
            levelAlbum(key, albums[key]);
    };
    // As often as the conversion reports, and at once when a file is done.
    uint32_t reportedAt = TickCount();
    size_t reportedFinished = 0;
    calls.progress = [&](std::span<const uint64_t> decoded) {
        const auto done = size_t(std::count(finished.begin(), finished.end(), 1));
        if (done == reportedFinished && TickCount() - reportedAt < kMeasuringReportMs)
            return;
        reportedAt = TickCount();
        reportedFinished = done;
        reportMeasuring(tasks, decoded, finished, current);
    };
    const std::vector<std::shared_ptr<LoudnessMeter>> meters =
        MeasureSources(tasks, lanes, m_batch.control, m_batch.stageWaitLimit, calls);
    // Sized for the whole batch, so that tasks that were not read hold null, which albumLevel()
    // answers with no level.
    m_sourceLevels.resize(m_batch.tasks.size());
    for (size_t at = 0; at < tasks.size(); ++at)
        m_sourceLevels[indexes[at]] = meters[at];
    // The conversion's figures start from nothing: its speeds count what it converts, not what was read.
    control.secondsDoneFile.store(0);
    control.secondsDoneTotal.store(0);
    if (control.isRunning())
        observer.ReportProgress(0, 0, false);
}

void AlbumLoudness::reportMeasuring(std::span<const CConversionTask* const> tasks,
                                    std::span<const uint64_t> decoded, const std::vector<char>& finished,
                                    size_t current) const {
    // A file's share read so far; one that was measured counts in full, whatever its length estimate.
    const auto share = [&](size_t at) {
        const uint64_t expected = SourceSamplesToMeasure(*tasks[at]);
        // With no length estimate a file stays at 0 until it is finished, then jumps to 1.
        if (finished[at] || expected == 0)
            return finished[at] ? 1.0 : 0.0;
        return std::min(1.0, double(decoded[at]) / double(expected));
    };
    const auto seconds = [&](size_t at) {
        // Decoded samples are counted over all channels: 88200 samples at 44100 Hz stereo are one
        // second.
        const double perSecond = double(tasks[at]->sourceSampleRate) * double(tasks[at]->sourceChannels);
        return perSecond > 0 ? float(double(decoded[at]) / perSecond) : 0.0f;
    };
    double measured = 0;
    float secondsTotal = 0;
    for (size_t at = 0; at < tasks.size(); ++at) {
        measured += share(at);
        secondsTotal += seconds(at);
    }
    // Written by the batch worker only while no task converts; the window reads them for its speeds.
    ConversionControl& control = *m_batch.control;
    control.secondsDoneFile.store(seconds(current));
    control.secondsDoneTotal.store(secondsTotal);
    // The batch figure is the mean of the shares: one file finished, one half read and one
    // untouched give 1.5 * 100 / 3 = 50 percent.
    if (control.isRunning())
        control.observer->ReportProgress(float(share(current) * 100.0),
                                         float(measured * 100.0 / double(tasks.size())), false);
}

void AlbumLoudness::levelAlbum(const QString& key, const std::vector<const LoudnessMeter*>& meters) {
    // A pass that was cancelled levels nothing: nothing converts after it.
    if (!m_batch.control->isRunning())
        return;
    const LoudnessFigures figures = LoudnessMeter::together(meters);
    // The album then has no entry in m_albumLevels, and albumLevel() returns nothing for its
    // tracks.
    if (!figures.measured)
        return;
    const double gain = NormalizingGainOf(figures);
    m_albumLevels.insert(key, gain);
    m_batch.control->observer->postLog(QString::asprintf("Album gain: %+.1f dB for %s (%d files, %.1f LUFS)",
                                                         gain, qUtf8Printable(key.section(u'\n', 1)),
                                                         int(meters.size()), figures.integrated),
                                       LOG_INFO);
}

// Pairs the track's own figures with the gain shared by its album. Empty when the task has no
// album, the album was not levelled or this source has no meter.
std::optional<SourceLevel> AlbumLoudness::albumLevel(size_t index) const {
    const QString& key = m_albumOf[index];
    const auto album = m_albumLevels.constFind(key);
    if (key.isEmpty() || album == m_albumLevels.cend() || index >= m_sourceLevels.size() ||
        !m_sourceLevels[index])
        return std::nullopt;
    return SourceLevel{m_sourceLevels[index]->figures(), *album};
}

// Must be called once for each task of an album, skipped and failed ones included, or the count
// never reaches zero and no album gain is written.
void AlbumLoudness::noteLogged(size_t index, const std::shared_ptr<TaskRun>& run, bool convertedHere) {
    const QString& key = m_albumOf[index];
    if (key.isEmpty() || !m_batch.measureLoudness)
        return;
    Album& album = m_albums[key];
    album.anyConverted = album.anyConverted || convertedHere;
    // The run is looked at only when the task converted here. A single task without a measured
    // conversion marks the album incomplete for good, and none of its outputs gets an album gain.
    if (convertedHere && TrackLoudnessOf(*run))
        album.runs.push_back(run);
    else
        album.complete = false;
    if (--album.remaining > 0)
        return;
    ConversionObserver& observer = *m_batch.control->observer;
    const QString name = key.section(u'\n', 1);
    if (album.complete) {
        std::vector<const LoudnessMeter*> meters;
        for (const auto& albumRun : album.runs)
            meters.push_back(albumRun->loudness.get());
        const LoudnessFigures figures = LoudnessMeter::together(meters);
        int written = 0;
        for (const auto& albumRun : album.runs) {
            // A failed write is logged and the remaining files still get their tags, so the
            // summary may say 2 of 3.
            if (WriteAlbumGainTags(*albumRun, figures))
                ++written;
            else
                observer.postLog(QStringLiteral("Could not write the album gain into %1.")
                                     .arg(Shown(albumRun->task.destinationPath)),
                                 LOG_ERROR);
        }
        observer.postLog(QString::asprintf("Album gain of \"%s\": %.1f LUFS, peak %.1f dBTP, gain %.1f dB, "
                                           "written to %d of %d files.",
                                           qUtf8Printable(name), figures.integrated, figures.truePeakDb(),
                                           ReplayGainOf(figures), written, int(album.runs.size())),
                         LOG_INFO);
    } else if (album.anyConverted) {
        // An album none of whose files converted in this batch (all up to date, say) keeps what it had.
        observer.postLog(QStringLiteral("No album gain for \"%1\": not all of its files were converted "
                                        "and measured in this batch.")
                             .arg(name),
                         LOG_INFO);
    }
    // Outputs are released only after the tags are written, and for an incomplete album as well.
    for (const auto& albumRun : album.runs)
        ReleaseCreatedOutput(*albumRun);
    // Comes last because album refers to the entry removed here.
    m_albums.remove(key);
}
