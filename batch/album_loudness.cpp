#include "batch/album_loudness.h"

#include "batch/loudness_pass.h"
#include "batch/task_log_lines.h"
#include "engine/loudness/replay_gain_tags.h"
#include "engine/pipeline/output_file.h"

using namespace tasklog;

AlbumLoudness::AlbumLoudness(const ConversionBatch& batch) : m_batch(batch), m_albumOf(batch.tasks.size()) {
    if (!batch.albumGain)
        return;
    for (size_t i = 0; i < batch.tasks.size(); ++i) {
        const CConversionTask& task = batch.tasks[i];
        if (task.album.isEmpty())
            continue;
        m_albumOf[i] = (task.albumArtist.isEmpty() ? task.artist : task.albumArtist) + u'\n' + task.album;
        ++m_albums[m_albumOf[i]].remaining;
    }
}

bool AlbumLoudness::awaitsAlbumGain(size_t index) const {
    return m_batch.measureLoudness && !m_albumOf[index].isEmpty();
}

// Albums whose every output is up to date and skipped are not read.
void AlbumLoudness::measureAlbums(std::span<const std::shared_ptr<SampleBuffers>> lanes,
                                  const std::vector<char>& upToDate) {
    QHash<QString, bool> needed;
    for (size_t i = 0; i < m_batch.tasks.size(); ++i) {
        if (!m_albumOf[i].isEmpty() && (i >= upToDate.size() || !upToDate[i]))
            needed[m_albumOf[i]] = true;
    }
    std::vector<const CConversionTask*> tasks;
    std::vector<size_t> indexes;
    for (size_t i = 0; i < m_batch.tasks.size(); ++i) {
        if (needed.contains(m_albumOf[i])) {
            tasks.push_back(&m_batch.tasks[i]);
            indexes.push_back(i);
        }
    }
    if (tasks.empty())
        return;
    ConversionObserver& observer = *m_batch.control->observer;
    const std::vector<std::shared_ptr<LoudnessMeter>> meters =
        MeasureSources(tasks, lanes, m_batch.control, m_batch.stageWaitLimit, [&](size_t at) {
            observer.setTitle(QStringLiteral("Measuring loudness %1/%2").arg(at + 1).arg(tasks.size()));
            observer.setSourceText(ShownSource(*tasks[at]));
            observer.setDestinationText(QString());
        });
    m_sourceLevels.resize(m_batch.tasks.size());
    QHash<QString, std::vector<const LoudnessMeter*>> albums;
    for (size_t at = 0; at < tasks.size(); ++at) {
        m_sourceLevels[indexes[at]] = meters[at];
        if (meters[at])
            albums[m_albumOf[indexes[at]]].push_back(meters[at].get());
    }
    for (auto album = albums.cbegin(); album != albums.cend(); ++album) {
        const LoudnessFigures figures = LoudnessMeter::together(album.value());
        if (figures.measured)
            m_albumLevels.insert(album.key(), NormalizingGainOf(figures));
    }
}

std::optional<SourceLevel> AlbumLoudness::albumLevel(size_t index) const {
    const QString& key = m_albumOf[index];
    const auto album = m_albumLevels.constFind(key);
    if (key.isEmpty() || album == m_albumLevels.cend() || index >= m_sourceLevels.size() ||
        !m_sourceLevels[index])
        return std::nullopt;
    return SourceLevel{m_sourceLevels[index]->figures(), *album};
}

void AlbumLoudness::noteLogged(size_t index, const std::shared_ptr<TaskRun>& run, bool convertedHere) {
    const QString& key = m_albumOf[index];
    if (key.isEmpty() || !m_batch.measureLoudness)
        return;
    Album& album = m_albums[key];
    album.anyConverted = album.anyConverted || convertedHere;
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
    for (const auto& albumRun : album.runs)
        ReleaseCreatedOutput(*albumRun);
    m_albums.remove(key);
}
