#include "filelist/cue_rows.h"

#include "filelist/cue_sheet.h"
#include "filelist/embedded_cue_sheet.h"
#include "filelist/file_entries.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <memory>

namespace {

// The sheet's times are CD frames.
constexpr int64_t kCdFramesPerSecond = 75;

// An image read as the list reads a file, with its messages and their icons.
struct ImageRow : MediaRow {
    QList<MessageIcon> icons;
    bool messagesGiven = false;

    void showMessage(const QString& text, MessageIcon icon) override {
        messages.append(text);
        icons.append(icon);
    }
};

struct Image {
    QString path; // empty when the file is missing
    ImageRow read;
    int64_t frames = 0;
};

int64_t SampleFrameOf(long cdFrames, uint32_t sampleRate) {
    return int64_t(cdFrames) * int64_t(sampleRate) / kCdFramesPerSecond;
}

QString FirstOf(std::initializer_list<QString> texts) {
    for (const QString& text : texts) {
        if (!text.isEmpty())
            return text;
    }
    return {};
}

void ListUnusableSheet(const QFileInfo& cue, MediaRow& row, const QString& reason) {
    FillFileCells(row.entry, row, cue);
    for (int column = ColumnTag; column <= ColumnComment; ++column)
        row.setCellText(FileListColumn(column), QString());
    row.entry.unreadable = true;
    row.entry.unreadableReason = reason;
    row.markUnreadable();
}

// The track's tags: the sheet's, and the image's where the sheet has none of an album's field.
void FillTrackTags(MediaRow& row, const CueSheet& sheet, const CueSheetTrack& track,
                   const MediaEntry& image) {
    MediaEntry& entry = row.entry;
    entry.artist = FirstOf({track.performer, sheet.performer, image.artist});
    entry.albumArtist = FirstOf({sheet.performer, image.albumArtist});
    entry.album = FirstOf({sheet.title, image.album});
    entry.track = QString::number(track.number);
    entry.title = track.title;
    entry.genre = FirstOf({track.genre, sheet.genre, image.genre});
    entry.year = FirstOf({track.date, sheet.date, image.year});
    entry.comment = FirstOf({sheet.comment, image.comment});
    ParseTrackText(entry);
    entry.trackTotal = static_cast<uint8_t>(sheet.tracks.size());
    row.setCellText(ColumnArtist, entry.artist);
    row.setCellText(ColumnAlbumArtist, entry.albumArtist);
    row.setCellText(ColumnAlbum, entry.album);
    row.setCellText(ColumnTrack, entry.track);
    row.setCellText(ColumnTitle, entry.title);
    row.setCellText(ColumnGenre, entry.genre);
    row.setCellText(ColumnDate, entry.year);
    row.setCellText(ColumnComment, entry.comment);
}

// Where an index lies in the image, in sample frames: as the sheet gives it in samples, else from its
// CD frames; -1 when the sheet gives none.
int64_t Index00Frame(const CueSheetTrack& track, uint32_t sampleRate) {
    if (track.index00Sample >= 0)
        return track.index00Sample;
    return track.index00 < 0 ? -1 : SampleFrameOf(track.index00, sampleRate);
}

int64_t Index01Frame(const CueSheetTrack& track, uint32_t sampleRate) {
    if (track.index01Sample >= 0)
        return track.index01Sample;
    return track.index01 < 0 ? -1 : SampleFrameOf(track.index01, sampleRate);
}

// Why the track cannot be converted; empty when it can. `pregap` and `begin` are its INDEX 00 and 01,
// `end` is where the track ends in the image.
QString TrackProblem(const CueSheetTrack& track, const Image& image, int64_t pregap, int64_t begin,
                     int64_t start, int64_t end) {
    if (track.file.isEmpty())
        return QStringLiteral("Cue Error: The track names no file");
    if (image.path.isEmpty())
        return QStringLiteral("Cue Error: The file %1 is missing").arg(QDir::toNativeSeparators(track.file));
    if (image.read.entry.unreadable) {
        if (!image.read.entry.unreadableReason.isEmpty())
            return image.read.entry.unreadableReason;
        return QStringLiteral("Cue Error: The file %1 cannot be read")
            .arg(QDir::toNativeSeparators(image.path));
    }
    if (begin < 0)
        return QStringLiteral("Cue Error: The track has no INDEX 01");
    if (start >= image.frames)
        return QStringLiteral("Cue Error: The track starts past the end of %1")
            .arg(QDir::toNativeSeparators(image.path));
    if ((pregap >= 0 && pregap > begin) || end <= start)
        return QStringLiteral("Cue Error: The indexes of the track are out of order");
    return {};
}

// Reads the image at `image.path` as the list reads a file.
void ReadImage(Image& image, const QFileInfo& file, ReadingContexts& contexts) {
    image.path = file.absoluteFilePath();
    ReadFileIntoRow(image.read.entry, image.read, file, contexts);
    const MediaEntry& read = image.read.entry;
    if (read.channels > 0)
        image.frames = read.totalSamples / read.channels;
}

using ImageMap = QHash<QString, std::shared_ptr<Image>>;

// The rows of the sheet's tracks, each FILE entry's image in `images`.
void ListTracks(const CueSheet& sheet, const QFileInfo& cue, const ImageMap& images,
                const std::function<MediaRow&()>& newRow) {
    const QString trackTotal = QString::number(sheet.tracks.size());
    for (size_t index = 0; index < sheet.tracks.size(); ++index) {
        const CueSheetTrack& track = sheet.tracks[index];
        Image& image = *images.value(track.file);
        const MediaEntry& imageEntry = image.read.entry;
        const uint32_t rate = imageEntry.sampleRate;
        // The track ends where the next one in the same file starts: a pregap (INDEX 00) belongs to
        // the track before it, as most players play it. The first track of a file has none before it
        // in that file (a sheet of one file per track, gaps kept with the next track), so it keeps its
        // own pregap rather than lose those samples.
        const bool firstOfFile = index == 0 || sheet.tracks[index - 1].file != track.file;
        const int64_t pregap = Index00Frame(track, rate);
        const int64_t begin = Index01Frame(track, rate);
        const int64_t start = firstOfFile && pregap >= 0 ? pregap : begin;
        int64_t end = image.frames;
        if (index + 1 < sheet.tracks.size() && sheet.tracks[index + 1].file == track.file) {
            const int64_t next = Index01Frame(sheet.tracks[index + 1], rate);
            end = next < 0 ? start : next;
        }
        // A next track past the end is that track's fault, not this one's.
        end = std::min(end, image.frames);
        const QString problem = TrackProblem(track, image, pregap, begin, start, end);

        MediaRow& row = newRow();
        MediaEntry& entry = row.entry;
        const QString name =
            track.title.isEmpty()
                ? QStringLiteral("%1").arg(track.number, 2, 10, QChar(u'0'))
                : QStringLiteral("%1 - %2").arg(track.number, 2, 10, QChar(u'0')).arg(track.title);
        if (!image.path.isEmpty()) {
            const QString addedFrom = entry.addedFrom;
            entry = imageEntry;
            entry.addedFrom = addedFrom;
            row.cells = image.read.cells;
            row.setCellText(ColumnPath, QFileInfo(image.path).absolutePath() + u'/');
        } else {
            FillFileCells(entry, row, cue);
            entry.format = static_cast<uint8_t>(FormatOfExtension(track.file));
            row.setCellText(ColumnType, ExtensionText(track.file));
            row.setCellText(ColumnSize, QString());
            row.setCellText(ColumnLastModified, QString());
        }
        row.setCellText(ColumnName, name);
        row.setCellText(ColumnTag, image.path.isEmpty() ? QString() : image.read.cells[ColumnTag]);
        FillTrackTags(row, sheet, track, imageEntry);
        if (!image.read.messagesGiven) {
            for (qsizetype message = 0; message < image.read.messages.size(); ++message)
                row.showMessage(image.read.messages[message], image.read.icons[message]);
            image.read.messagesGiven = true;
        }
        auto cueTrack = std::make_shared<CueTrack>();
        // A track whose image is missing still names a file that exists: its sheet.
        cueTrack->imagePath = image.path.isEmpty() ? cue.absoluteFilePath() : image.path;
        cueTrack->trackTotal = trackTotal;
        cueTrack->composer = track.songwriter.isEmpty() ? sheet.songwriter : track.songwriter;
        cueTrack->discNumber = sheet.discNumber;
        cueTrack->discTotal = sheet.discTotal;
        if (!problem.isEmpty()) {
            entry.cueTrack = std::move(cueTrack);
            entry.unreadable = true;
            entry.unreadableReason = problem;
            entry.totalSamples = 0;
            entry.duration = 0;
            entry.sizeMB = 0;
            row.setCellText(ColumnSize, QString::asprintf("%.2f", 0.0));
            row.setCellText(ColumnDuration, QString());
            row.markUnreadable();
            continue;
        }
        const int64_t frames = end - start;
        entry.totalSamples = frames * int64_t(entry.channels);
        entry.duration = double(frames) / double(rate);
        // The image's size shared out by length, so that the tracks add up to the image.
        entry.sizeMB = image.frames > 0 ? imageEntry.sizeMB * double(frames) / double(image.frames) : 0.0;
        row.setCellText(ColumnSize, QString::asprintf("%.2f", entry.sizeMB));
        row.setCellText(ColumnDuration, DurationText(entry.duration));
        cueTrack->startFrame = start;
        cueTrack->frameCount = frames;
        entry.cueTrack = std::move(cueTrack);
    }
}

// A reason without its "Cue Error: " and with a small first letter, to go inside another sentence.
QString Uncapitalised(const QString& reason) {
    QString text = reason.startsWith(QLatin1String("Cue Error: ")) ? reason.mid(11) : reason;
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Hands a row read aside to the caller's row, as if it had been read there.
void HandOver(const ImageRow& from, MediaRow& to) {
    to.entry = from.entry;
    for (int column = 0; column < kFileListColumnCount; ++column)
        to.setCellText(FileListColumn(column), from.cells[size_t(column)]);
    if (from.typeInRed)
        to.markUnreadable();
    for (qsizetype message = 0; message < from.messages.size(); ++message)
        to.showMessage(from.messages[message], from.icons[message]);
}

// A .cue beside the file that names it, parsed: the sheet a user keeps beside an image is the one the
// folder's load lists the image by, so it stands before the sheet inside the image. Null for none.
std::shared_ptr<CueSheet> SheetBeside(const QFileInfo& file, QFileInfo& sheetFile) {
    const QString folder = file.absolutePath() + u'/';
    const QString own = SameFileKey(file.absoluteFilePath());
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (!IsCueSheetName(name))
            continue;
        auto sheet = std::make_shared<CueSheet>(ReadCueSheet(folder + name));
        // Only this file's tracks: the sheet may describe an album of several files.
        std::erase_if(sheet->tracks, [&](const CueSheetTrack& track) {
            const QString image = ResolveCueFile(folder, track.file);
            return image.isEmpty() || SameFileKey(image) != own;
        });
        if (!sheet->tracks.empty()) {
            sheetFile = QFileInfo(folder + name);
            return sheet;
        }
    }
    return nullptr;
}

// Lists a file that holds a cue sheet as the sheet's tracks; false, with the reason in `problem`,
// when the sheet cannot be used, and nothing is listed.
bool ListEmbeddedTracks(const FoundFile& file, const std::shared_ptr<Image>& image,
                        const EmbeddedCueSheet& embedded, const std::function<MediaRow&()>& newRow,
                        QString& problem) {
    problem = Uncapitalised(embedded.sheet.error);
    if (!problem.isEmpty())
        return false;
    ImageMap images;
    images.insert(file.file.fileName(), image);
    std::vector<ImageRow> tracks;
    ListTracks(embedded.sheet, file.file, images, [&]() -> ImageRow& {
        ImageRow& row = tracks.emplace_back();
        row.entry.addedFrom = file.addedFrom;
        return row;
    });
    // A sheet written for another rip of the album has tracks past this file's end: the whole file is
    // more use than tracks of which some cannot be converted.
    for (const ImageRow& track : tracks) {
        if (track.entry.unreadable) {
            problem = QStringLiteral("track %1: %2")
                          .arg(track.cells[ColumnName], Uncapitalised(track.entry.unreadableReason));
            return false;
        }
    }
    for (const ImageRow& track : tracks)
        HandOver(track, newRow());
    return true;
}

} // namespace

void ReadCueSheetRows(const QFileInfo& cue, ReadingContexts& contexts,
                      const std::function<MediaRow&()>& newRow, const CueSheet* parsed) {
    const CueSheet sheet = parsed ? *parsed : ReadCueSheet(cue.absoluteFilePath());
    if (!sheet.error.isEmpty()) {
        ListUnusableSheet(cue, newRow(), sheet.error);
        return;
    }
    const QString folder = cue.absolutePath() + u'/';
    ImageMap images;
    for (const QString& file : CueSheetFiles(sheet)) {
        auto image = std::make_shared<Image>();
        const QString path = ResolveCueFile(folder, file);
        if (!path.isEmpty())
            ReadImage(*image, QFileInfo(path), contexts);
        images.insert(file, std::move(image));
    }
    ListTracks(sheet, cue, images, newRow);
}

void ReadFoundFileRows(const FoundFile& file, ReadingContexts& contexts,
                       const std::function<MediaRow&()>& newRow) {
    const auto addedFromWalk = [&]() -> MediaRow& {
        MediaRow& row = newRow();
        row.entry.addedFrom = file.addedFrom;
        return row;
    };
    if (file.utf8 && IsCueSheetName(file.file.fileName())) {
        ReadCueSheetRows(file.file, contexts, addedFromWalk, file.cueSheet.get());
        return;
    }
    if (!file.utf8) {
        MediaRow& row = newRow();
        ReadFileIntoRow(row.entry, row, file, contexts);
        return;
    }
    auto image = std::make_shared<Image>();
    ReadImage(*image, file.file, contexts);
    image->read.entry.addedFrom = file.addedFrom;
    if (!image->read.entry.unreadable) {
        const EmbeddedCueSheet embedded = FindEmbeddedCueSheet(image->path, image->read.entry.format);
        // A sheet of one track (some rippers give every file of a track-by-track rip one) is the file
        // itself: it keeps its own name and tags.
        const bool oneTrack = embedded.sheet.error.isEmpty() && embedded.sheet.tracks.size() == 1;
        if (!embedded.source.isEmpty() && !oneTrack) {
            // A folder walk has left out every file that a sheet beside it names: only a file named on
            // its own (added, dropped, given to sonavert-cli) is looked up.
            QFileInfo besideFile;
            const std::shared_ptr<CueSheet> beside =
                file.addedFrom.isEmpty() ? SheetBeside(file.file, besideFile) : nullptr;
            if (beside) {
                ReadCueSheetRows(besideFile, contexts, addedFromWalk, beside.get());
                return;
            }
            QString problem;
            if (ListEmbeddedTracks(file, image, embedded, newRow, problem))
                return;
            // The file is still one track: it is listed whole, and says why.
            image->read.entry.listingNote =
                QStringLiteral("Cue Error: The file's %1 cannot be used (%2), so the file is listed whole")
                    .arg(embedded.source, problem);
            image->read.showMessage(image->read.entry.listingNote, MediaRowWriter::MessageIcon::None);
        }
    }
    HandOver(image->read, newRow());
}
