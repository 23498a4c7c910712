// A batch's loudness by album: which album each task belongs to, the album's ReplayGain tags written into
// every output of it once its last file of the batch is logged, and, when normalising by album, every file
// of an album measured before any of them converts ("Measuring loudness").
#pragma once

#include "batch/batch_runner.h"
#include "engine/loudness/loudness_meter.h"
#include "engine/pipeline/task_run.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// What a normalised source is scaled by: its own figures, for its log line, and the gain in dB its
// decoder applies (its own, or its album's).
struct SourceLevel {
    LoudnessFigures figures;
    double gainDb = 0;
};

// Lives on the batch worker and is used from there only; the runs it keeps until their album is done
// are the ones whose job threads have ended.
class AlbumLoudness {
public:
    // A task's album is its album artist (or artist) and album; a batch without album gain has none.
    explicit AlbumLoudness(ConversionBatch& batch);

    // The task's output gets its album's gain once the album is done, so the run keeps its output open.
    bool awaitsAlbumGain(size_t index) const;

    // Normalising by album: measures every file of each album with a file to convert (`upToDate`, by
    // task as far as it goes, says which outputs are skipped as up to date), a task per pair of buffers
    // in `lanes` at once, each album's gain being the one that levels all its files together. The
    // observer's title, source and destination follow the pass, its bars the files measured (the file
    // bar the one that started last), the batch's clocks and the control's seconds the pass; each album
    // is logged with its gain once its last file is measured.
    void measureAlbums(std::span<const std::shared_ptr<SampleBuffers>> lanes,
                       const std::vector<char>& upToDate);
    // A normalised task whose album was measured up front: its own figures and the album's gain. None
    // when the task's source is to be measured before it converts.
    std::optional<SourceLevel> albumLevel(size_t index) const;

    // Called in list order as each task is logged, `convertedHere` when it converted in this batch (not
    // skipped as up to date). Once the album's last file is done, the album's loudness over all its files
    // goes into each of their outputs, after that file's lines and before the batch's end, and the outputs
    // are closed. An album with a file that was not converted and measured (a failure, a skip as up to
    // date, silence) gets no album gain: it would stand for only part of the album.
    void noteLogged(size_t index, const std::shared_ptr<TaskRun>& run, bool convertedHere);

private:
    struct Album {
        int remaining = 0;    // its files not logged yet
        bool complete = true; // every file of it converted and measured
        bool anyConverted = false;
        std::vector<std::shared_ptr<TaskRun>> runs;
    };

    // Reports the pass's progress, from the samples of each of `tasks` read so far.
    void reportMeasuring(std::span<const CConversionTask* const> tasks, std::span<const uint64_t> decoded,
                         const std::vector<char>& finished, size_t current) const;
    // Levels an album whose files are all measured, and logs its gain.
    void levelAlbum(const QString& key, const std::vector<const LoudnessMeter*>& meters);

    ConversionBatch& m_batch;
    std::vector<QString> m_albumOf; // by task: "album artist, or artist" and album; empty for none
    QHash<QString, Album> m_albums; // the albums still waiting for files
    // Normalising by album: each source measured up front (null when not), and each album's gain in dB.
    std::vector<std::shared_ptr<LoudnessMeter>> m_sourceLevels;
    QHash<QString, double> m_albumLevels;
};
