#include "filelist/cue_sheet.h"

#include "engine/windows1252.h"
#include "filelist/file_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <libcue.h>
#include <mutex>

namespace {

std::mutex& LibcueLock() {
    static std::mutex lock;
    return lock;
}

QString Utf8(const char* text) {
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// The texts an album and each of its tracks may have.
template <typename Described> void ReadTexts(Described& into, Cdtext* texts, Rem* remarks) {
    into.title = Utf8(cdtext_get(PTI_TITLE, texts));
    into.performer = Utf8(cdtext_get(PTI_PERFORMER, texts));
    into.songwriter = Utf8(cdtext_get(PTI_SONGWRITER, texts));
    into.genre = Utf8(cdtext_get(PTI_GENRE, texts));
    into.date = Utf8(rem_get(REM_DATE, remarks));
}

// REM lines that libcue passes over: the disc number, the number of discs and a comment, before the
// first TRACK.
void ReadAlbumRemarks(const QString& text, CueSheet& sheet) {
    const QStringList lines = text.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("TRACK "), Qt::CaseInsensitive))
            return;
        if (!line.startsWith(QLatin1String("REM "), Qt::CaseInsensitive))
            continue;
        const QString rest = line.mid(4).trimmed();
        const qsizetype blank = rest.indexOf(u' ');
        if (blank < 0)
            continue;
        const QString key = rest.left(blank).toUpper();
        QString value = rest.mid(blank + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("DISCNUMBER"))
            sheet.discNumber = value;
        else if (key == QLatin1String("TOTALDISCS") || key == QLatin1String("DISCTOTAL"))
            sheet.discTotal = value;
        else if (key == QLatin1String("COMMENT"))
            sheet.comment = value;
    }
}

// The commands libcue knows. It skips anything else a character at a time, writing a complaint about
// each one to stderr, and may even find a command inside an unknown word ("PROFILE" holds "FILE").
bool IsKnownCommand(QStringView word) {
    static const char* const kCommands[] = {
        "ARRANGER",   "CATALOG", "CDTEXTFILE", "COMPOSER",  "DISC_ID", "FILE",   "FLAGS", "GENRE",
        "INDEX",      "ISRC",    "MESSAGE",    "PERFORMER", "POSTGAP", "PREGAP", "REM",   "SIZE_INFO",
        "SONGWRITER", "TITLE",   "TOC_INFO1",  "TOC_INFO2", "TRACK",   "UPC_EAN"};
    for (const char* command : kCommands) {
        if (word.compare(QLatin1String(command), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The sheet's lines that begin with a command libcue knows, as players pass over the others (some
// rippers add their own). `dropped` tells whether any line was left out.
QByteArray KnownCommandLines(const QString& text, bool& dropped) {
    QByteArray kept;
    dropped = false;
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            continue;
        qsizetype end = 0;
        while (end < line.size() && !line[end].isSpace())
            ++end;
        if (!IsKnownCommand(line.first(end))) {
            dropped = true;
            continue;
        }
        kept += line.toUtf8();
        kept += '\n'; // libcue fails a sheet whose last line has no line break, as many have
    }
    return kept;
}

} // namespace

QString CueSheetText(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    // Some Windows rippers write UTF-16, always with a byte order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        return decoder.decode(bytes.sliced(2));
    }
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return FromWindows1252(bytes);
}

CueSheet ParseCueSheet(QByteArrayView bytes) {
    CueSheet sheet;
    const QString text = CueSheetText(bytes);
    bool dropped = false;
    const QByteArray known = KnownCommandLines(text, dropped);
    // libcue reads a C string: a NUL would end the text there, and such a file is no sheet.
    if (known.contains('\0')) {
        sheet.error = QStringLiteral("Cue Error: The cue sheet cannot be parsed");
        return sheet;
    }
    {
        const std::lock_guard lock(LibcueLock());
        Cd* cd = cue_parse_string(known.constData());
        if (!cd) {
            sheet.error = QStringLiteral("Cue Error: The cue sheet cannot be parsed");
            return sheet;
        }
        ReadTexts(sheet, cd_get_cdtext(cd), cd_get_rem(cd));
        const int count = cd_get_ntrack(cd);
        for (int number = 1; number <= count; ++number) {
            const Track* track = cd_get_track(cd, number);
            if (!track)
                continue;
            CueSheetTrack read;
            read.number = number;
            read.file = Utf8(track_get_filename(track));
            read.index00 = track_get_index(track, 0);
            read.index01 = track_get_index(track, 1);
            ReadTexts(read, track_get_cdtext(track), track_get_rem(track));
            sheet.tracks.push_back(std::move(read));
        }
        cd_delete(cd);
    }
    if (sheet.tracks.empty()) {
        // Lines of no known command and no track: whatever the file is, it is not a sheet.
        sheet.error = dropped ? QStringLiteral("Cue Error: The cue sheet cannot be parsed")
                              : QStringLiteral("Cue Error: The cue sheet names no tracks");
        return sheet;
    }
    ReadAlbumRemarks(text, sheet);
    return sheet;
}

CueSheet ReadCueSheet(const QString& path) {
    QFile file(path);
    // A sheet is a page of text; anything far larger is no sheet, and is not read into memory whole.
    constexpr qint64 kLargestSheet = 1 << 20;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestSheet) {
        CueSheet sheet;
        sheet.error = QStringLiteral("Cue Error: The cue sheet cannot be read");
        return sheet;
    }
    return ParseCueSheet(file.readAll());
}

bool IsCueSheetName(const QString& name) {
    return name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
}

QString ResolveCueFile(const QString& cueFolder, const QString& fileName) {
    QString name = fileName;
    name.replace(u'\\', u'/');
    if (name.isEmpty())
        return {};
    const QString asWritten = QDir::isAbsolutePath(name) ? name : cueFolder + name;
    if (QFileInfo(asWritten).isFile())
        return QDir::cleanPath(asWritten);
    // A sheet made on another system: only the file's own name is looked for, beside the sheet.
    const QString base = name.mid(name.lastIndexOf(u'/') + 1);
    const QDir folder(cueFolder);
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (file.compare(base, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(cueFolder + file);
    }
    const qsizetype dot = base.lastIndexOf(u'.');
    const QString stem = dot < 0 ? base : base.left(dot);
    for (const QString& file : files) {
        const qsizetype fileDot = file.lastIndexOf(u'.');
        if (fileDot >= 0 && file.left(fileDot).compare(stem, Qt::CaseInsensitive) == 0 &&
            FormatOfExtension(file) != 0)
            return QDir::cleanPath(cueFolder + file);
    }
    return {};
}

QStringList CueSheetFiles(const CueSheet& sheet) {
    QStringList files;
    for (const CueSheetTrack& track : sheet.tracks) {
        if (!files.contains(track.file))
            files.append(track.file);
    }
    return files;
}
