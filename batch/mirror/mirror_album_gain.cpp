/*
 * Computes one loudness and peak per album from figures in the record and writes them into the
 * album's files. WriteAlbumGains groups copies of the recorded entries by album, has
 * AlbumFiguresOf combine each group, and puts the entries of the files it wrote back into the
 * record at the end.
 */
#include "batch/mirror/mirror_album_gain.h"

#include "engine/formats/format_table.h"
#include "engine/visible_text.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

LoudnessFigures AlbumFiguresOf(const std::vector<MirrorEntry>& tracks) {
    LoudnessFigures album;
    double energy = 0;
    double seconds = 0;
    for (const MirrorEntry& track : tracks) {
        // One track without figures or length voids the whole album, since a gain from the rest
        // would be wrong for it.
        if (!track.measured || track.seconds <= 0)
            return {};
        // Decibels cannot be averaged directly, so each becomes a power first. 100 s at -10 and
        // 300 s at -20 give 10 + 3 = 13, over 400 s 0.0325, which is -14.88.
        energy += track.seconds * std::pow(10.0, track.loudness / 10.0);
        seconds += track.seconds;
        album.truePeak = std::max(album.truePeak, track.truePeak);
    }
    // No tracks at all end here, before the division by zero.
    if (seconds <= 0)
        return {};
    album.integrated = 10.0 * std::log10(energy / seconds);
    album.measured = true;
    return album;
}

int WriteAlbumGains(const MirrorFiles& files, int32_t outputFormat, const QStringList& albums) {
    const AudioFormatEntry* format = FindAudioFormat(outputFormat);
    if (!format || !format->writeAlbumGain || albums.isEmpty())
        return 0;
    const QSet<QString> wanted(albums.begin(), albums.end());
    QHash<QString, std::vector<MirrorEntry>> byAlbum;
    for (const MirrorEntry& entry : files.record->entries()) {
        if (wanted.contains(entry.album))
            byAlbum[entry.album].push_back(entry);
    }
    int written = 0;
    std::vector<MirrorEntry> updated;
    for (auto album = byAlbum.begin(); album != byAlbum.end(); ++album) {
        const LoudnessFigures figures = AlbumFiguresOf(album.value());
        if (!figures.measured)
            continue;
        for (MirrorEntry& entry : album.value()) {
            const QString path = files.absolute(entry.output);
            const FileStamp before = StampOf(path);
            // Only an output still as the mirror left it.
            if (!before.exists || before.size != entry.outputSize || before.time != entry.outputTime)
                continue;
            if (!format->writeAlbumGain(QFile::encodeName(path), figures)) {
                files.logError(QStringLiteral("Cannot write the album gain into %1").arg(VisibleText(path)));
                continue;
            }
            // Writing the tag changes the file's stamp; with the old one kept, the next run would
            // take the file for changed by someone else and skip it.
            const FileStamp after = StampOf(path);
            entry.outputSize = after.size;
            entry.outputTime = after.time;
            updated.push_back(entry);
            ++written;
        }
        // The key's part before its first line break is left out of the message.
        files.logInfo(QStringLiteral("Album gain %1 dB on %2 files of %3.")
                          .arg(QString::asprintf("%.2f", ReplayGainOf(figures)))
                          .arg(album.value().size())
                          .arg(VisibleText(album.key().section(u'\n', 1))));
    }
    files.record->putAll(updated);
    return written;
}
