/*
 * Turns what a format's properties reader finds in one file into the entry's values and the row's
 * cells. ReadMediaInfo checks the path, runs the reader, copies its results and decides near the
 * end whether the file counts as unreadable, so messages and tags appear even for a file that
 * fails. ReadBitrate asks TagLib separately and may fall back on the bitrate ReadMediaInfo left in
 * the entry, so that fallback needs ReadMediaInfo to run first. The remaining functions parse
 * track numbers and format cell texts.
 */
#include "filelist/media_info_reader.h"

#include "engine/ansi_path.h"
#include "engine/formats/format_table.h"
#include "engine/pipeline/source_file.h"
#include "engine/time_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <taglib/fileref.h>

namespace {

// Whether `path` names a regular file that can be opened for reading. Nothing else is handed to a
// library.
bool CanOpenForReading(const QString& path) {
    return SourceUnreadableReason(path).isEmpty();
}

// Ties a column to the entry member holding the same text, so one loop serves all tag fields. The
// table's order must follow TagField, or texts land in the wrong cells.
struct TagCell {
    FileListColumn column;
    QString MediaEntry::*text;
};
// Indexed by TagField.
constexpr std::array<TagCell, kTagFieldCount> kTagCells = {{
    {ColumnArtist, &MediaEntry::artist},
    {ColumnAlbumArtist, &MediaEntry::albumArtist},
    {ColumnAlbum, &MediaEntry::album},
    {ColumnTrack, &MediaEntry::track},
    {ColumnTitle, &MediaEntry::title},
    {ColumnGenre, &MediaEntry::genre},
    {ColumnDate, &MediaEntry::year},
    {ColumnComment, &MediaEntry::comment},
}};

// A text the entry already holds stays, so a tag cell is "still empty" exactly when the entry's text
// is; the cell shows the text the entry takes.
void TakeTagTexts(MediaEntry& entry, MediaRowWriter& row, const TagTexts& texts) {
    for (int field = 0; field < kTagFieldCount; ++field) {
        const TagCell& cell = kTagCells[size_t(field)];
        QString& text = entry.*cell.text;
        const QString& value = texts[size_t(field)];
        if (!text.isEmpty() || value.isEmpty())
            continue;
        text = value;
        row.setCellText(cell.column, value);
        // The numbers are derived from the text, so they are parsed again as soon as a track text
        // is taken.
        if (field == TagTrack)
            ParseTrackText(entry);
    }
}

// The integer value of a text: optional leading blanks and a sign, then decimal digits up to the first
// other character; 0 without digits. Only the low 8 bits are kept, so the sum wraps freely.
uint8_t LowByteOfNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint32_t value = 0;
    // Wrapping modulo 2^32 leaves the low 8 bits correct, however many digits there are.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + uint32_t(text[i].unicode() - u'0');
    // "260" gives 4, since 260 - 256 = 4, and "-1" gives 255.
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

} // namespace

void ReadMediaInfo(MediaEntry& entry, MediaRowWriter& row, const QString& path, ReadingContexts& contexts) {
    // Relies on the columns from ColumnTag to ColumnComment having consecutive values. Clearing
    // comes before the first return, so a file that cannot be opened keeps no old tag texts in its
    // cells.
    for (int column = ColumnTag; column <= ColumnComment; ++column)
        row.setCellText(FileListColumn(column), QString());

    const QString openFailure = SourceUnreadableReason(path);
    if (!openFailure.isEmpty()) {
        entry.unreadable = 1;
        entry.unreadableReason = QStringLiteral("File Error: %1").arg(openFailure);
        row.markUnreadable();
        return;
    }
    // A file without a format has no reader: its values stay 0 and it is unreadable.
    const AudioFormatEntry* format = FindAudioFormat(entry.format);
    MediaProperties read;
    // The stream asked for goes in here, and the same field is read back below as the stream
    // actually used.
    read.chosenStream = entry.audioStream;
    if (format)
        format->readProperties(read, path, contexts.forFormat(*format));

    // Shown before any check of the result, so a failing file's messages still come out.
    for (const MediaMessage& message : read.messages)
        row.showMessage(message.text, message.error ? MediaRowWriter::MessageIcon::Error
                                                    : MediaRowWriter::MessageIcon::None);
    entry.channels = read.channels;
    entry.sampleRate = read.sampleRate;
    entry.bitsPerSample = read.bitsPerSample;
    entry.floatingPoint = read.floatingPoint;
    entry.lossy = read.lossy && !read.unreadable;
    entry.totalSamples = read.totalSamples;
    entry.duration = read.duration;
    // The bitrate is optional: without one the entry keeps the value it had.
    if (read.bitrate)
        entry.bitrate = *read.bitrate;
    if (read.unreadable)
        entry.unreadable = 1;
    // Added to the bits already set, not put in their place.
    entry.tagTypes |= read.tagTypes;
    if (!read.typeText.isEmpty())
        row.setCellText(ColumnType, read.typeText);
    // A file of several streams converts the one read, the default one included.
    entry.audioStreams =
        read.audioStreams.isEmpty() ? nullptr : std::make_shared<const QStringList>(read.audioStreams);
    // Without a stream list the entry keeps the stream number it came with.
    if (entry.audioStreams)
        entry.audioStream = read.chosenStream;
    const QString kinds = TagKindsText(read);
    if (!kinds.isEmpty())
        row.setCellText(ColumnTag, kinds);
    // Runs before the unreadable check, so tags are listed even when the audio could not be read.
    TakeTagTexts(entry, row, read.tags);
    // For such formats the Frequency cell shows the header's rate, or is left alone when the
    // header gave none; the measured rate is not written over it below, though entry.sampleRate
    // still holds it.
    const bool headerRate = format && format->listsHeaderRate;
    if (headerRate && read.headerSampleRate)
        row.setCellText(ColumnFrequency, FrequencyText(*read.headerSampleRate));

    // A reader may report no failure and still measure nothing. Without channels, a rate and
    // samples the file counts as unreadable.
    if (entry.channels == 0 || entry.sampleRate == 0 || entry.totalSamples <= 0)
        entry.unreadable = 1;
    if (entry.unreadable) {
        // The most specific reason wins: one already in the entry, then the reader's, then the
        // general text.
        if (entry.unreadableReason.isEmpty())
            entry.unreadableReason = !read.unreadableReason.isEmpty()
                                         ? read.unreadableReason
                                         : QStringLiteral("File Error: No audio could be read from the file");
        row.markUnreadable();
        return;
    }
    // Reached for readable files only, so an unreadable row gets no duration or channel text here.
    row.setCellText(ColumnDuration, DurationText(entry.duration));
    row.setCellText(ColumnChannel, ChannelText(entry.channels));
    if (!headerRate)
        row.setCellText(ColumnFrequency, FrequencyText(entry.sampleRate));
}

void ReadBitrate(MediaEntry& entry, MediaRowWriter& row, const QString& path, int format) {
    const AudioFormatEntry* entryFormat = FindAudioFormat(format);
    // Both checks come before TagLib opens the file. A format without a tagsReadable check, or an
    // unknown format, passes on the first one alone.
    if (!CanOpenForReading(path) ||
        (entryFormat && entryFormat->tagsReadable && !entryFormat->tagsReadable(path)))
        return;
    const TagLib::FileRef file(ToAnsi(path).constData(), true, TagLib::AudioProperties::Fast);
    const TagLib::AudioProperties* properties = file.isNull() ? nullptr : file.audioProperties();
    const int bitrate = properties ? properties->bitrate() : 0;
    // Zero stands for no rate from TagLib. The rate the properties reader left in the entry is
    // then shown for formats that allow it, and the entry itself stays unchanged.
    if (bitrate == 0) {
        if (entryFormat && entryFormat->listsReaderBitrate && entry.bitrate > 0)
            row.setCellText(ColumnBitrate, BitrateText(entry.bitrate));
        return;
    }
    // With the conversion, 1411 becomes 1411 * 1.024 = 1444.864, and adding 0.5 before the floor
    // gives 1445.
    entry.bitrate = entryFormat && entryFormat->bitrateInKibibits
                        ? static_cast<int32_t>(std::floor(bitrate * 1.024 + 0.5))
                        : bitrate;
    row.setCellText(ColumnBitrate, BitrateText(entry.bitrate));
}

void ParseTrackText(MediaEntry& entry) {
    const QStringView track = entry.track;
    const qsizetype slash = track.indexOf(u'/');
    // "3/12" gives number 3 and total 12. Without a slash only the number is set, and trackTotal
    // keeps its earlier value.
    if (slash >= 0) {
        entry.trackTotal = LowByteOfNumber(track.mid(slash + 1));
        entry.trackNumber = LowByteOfNumber(track.left(slash));
    } else {
        entry.trackNumber = LowByteOfNumber(track);
    }
}

// Kinds are appended in a fixed order. The ID3v2 and APE parts end in two blanks to set off what
// follows, and these stay at the end when nothing does.
QString TagKindsText(const MediaProperties& read) {
    QString kinds;
    if (read.tagTypes & TagKind::Id3v2)
        kinds += QStringLiteral("ID3v2.%1  ").arg(read.id3v2Version);
    if (read.tagTypes & TagKind::Ape)
        kinds += QStringLiteral("APEv%1  ").arg(read.apeVersion);
    if (read.tagTypes & TagKind::Id3v1)
        kinds += QStringLiteral("ID3v1");
    if (read.tagTypes & TagKind::Asf)
        kinds += QStringLiteral("WMA");
    if (read.tagTypes & TagKind::VorbisComment)
        kinds += QStringLiteral("Vorbis Comment");
    if (read.tagTypes & TagKind::Mp4)
        kinds += QStringLiteral("MP4");
    kinds += read.otherTagKind;
    return kinds;
}

QString DurationText(double seconds) {
    // Written as a negated comparison so that NaN also gives an empty text. The cap below keeps
    // the conversion to 32 bits defined for huge values, and fractions are cut: 59.9 counts as 59
    // seconds.
    if (!(seconds >= 1.0))
        return {};
    // Whole seconds as a 32-bit count, like every play time the list shows.
    return HoursMinutesSeconds(
        static_cast<uint32_t>(std::min(seconds, double(std::numeric_limits<uint32_t>::max()))));
}

QString ChannelText(uint32_t channels) {
    switch (channels) {
    case 1:
        return QStringLiteral("1 (Mono)");
    case 2:
        return QStringLiteral("2 (Stereo)");
    // Other counts, zero included, appear as the bare number: 6 gives "6".
    default:
        return QString::number(channels);
    }
}

// The rate is written in full without digit grouping, so 44100 gives "44100 Hz".
QString FrequencyText(uint32_t sampleRate) {
    return QStringLiteral("%1 Hz").arg(sampleRate);
}

QString BitrateText(int32_t bitrate) {
    return QStringLiteral("%1 kbps").arg(bitrate);
}
