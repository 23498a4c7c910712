/*
 * Reduces settings, tags and albums to values that can be compared for equality with those in the
 * record. Settings become one text of key=value parts, tags a 64-bit hash, an album a two-line
 * key. The order of the parts is part of each value: reordering or adding one makes recorded
 * outputs look changed, so they would be converted or retagged again.
 */
#include "batch/mirror/mirror_fingerprint.h"

#include "engine/formats/format_table.h"
#include "engine/tags/carried_tags.h"

#include <QCryptographicHash>
#include <QStringList>
#include <cstring>

QString SettingsFingerprint(const ConverterSettings& settings) {
    const OutputSettings& output = settings.output;
    QStringList parts{QStringLiteral("format=%1").arg(output.outputFormat)};
    if (const AudioFormatEntry* format = FindAudioFormat(output.outputFormat)) {
        // The format table lists the option keys, and key.field is a pointer to the member holding
        // the value; an option missing from the table would not count as a change.
        for (const FormatSettingKey& key : format->settingKeys)
            parts.append(QStringLiteral("%1.%2=%3")
                             .arg(QLatin1String(key.section), QLatin1String(key.key))
                             .arg(output.*(key.field)));
    }
    parts.append(QStringLiteral("layout=%1").arg(settings.outputLayout));
    // A pattern that is not in use is left out, so editing it converts nothing again.
    if (settings.outputLayout == ConverterSettings::NameFromTags)
        parts.append(QStringLiteral("pattern=") + settings.namePattern);
    parts.append(QStringLiteral("loudness=%1").arg(settings.loudness));
    parts.append(QStringLiteral("lossy=%1").arg(settings.lossySources));
    parts.append(QStringLiteral("maxRate=%1").arg(output.maxSampleRate));
    parts.append(QStringLiteral("maxBits=%1").arg(output.maxBits));
    parts.append(QStringLiteral("coverSize=%1").arg(output.maxCoverSize));
    return parts.join(u';');
}

QString CopiedFileFingerprint() {
    return QStringLiteral("copied");
}

QString PlaylistFingerprint() {
    return QStringLiteral("playlist");
}

namespace {

void AddText(QCryptographicHash& hash, const QString& text) {
    hash.addData(text.toUtf8());
    hash.addData(QByteArrayView("\0", 1)); // so that "ab","c" and "a","bc" differ
}

void AddTexts(QCryptographicHash& hash, const QStringList& texts) {
    // The count keeps values from sliding between lists: artists {a, b} with no album artists hash
    // as 2, a, b, 0, while {a} and {b} hash as 1, a, 1, b.
    AddText(hash, QString::number(texts.size()));
    for (const QString& text : texts)
        AddText(hash, text);
}

} // namespace

uint64_t TagHash(const CConversionTask& task) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString* text :
         {&task.artist, &task.albumArtist, &task.album, &task.track, &task.title, &task.genre, &task.year,
          &task.comment, &task.trackTotal, &task.composer, &task.discNumber, &task.discTotal})
        AddText(hash, *text);
    const CarriedTags carried = ReadCarriedTags(task);
    AddTexts(hash, carried.artists);
    AddTexts(hash, carried.albumArtists);
    AddTexts(hash, carried.genres);
    AddTexts(hash, carried.composers);
    AddText(hash, carried.discNumber);
    AddText(hash, carried.discTotal);
    AddText(hash, carried.trackTotal);
    if (carried.cover) {
        AddText(hash, carried.cover->mimeType);
        AddText(hash, carried.cover->description);
        // The raw image needs no end mark because nothing is hashed after it.
        hash.addData(carried.cover->data);
    }
    const QByteArray digest = hash.result();
    uint64_t value = 0;
    // Takes the first 8 of SHA-1's 20 bytes in the machine's byte order, so the number is
    // comparable only between machines of the same order.
    std::memcpy(&value, digest.constData(), sizeof value);
    return value;
}

QString AlbumKey(const CConversionTask& task) {
    // The empty key stands for "no album", and the planner drops it before grouping.
    if (task.album.isEmpty())
        return {};
    return (task.albumArtist.isEmpty() ? task.artist : task.albumArtist) + u'\n' + task.album;
}
