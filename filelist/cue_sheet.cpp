#include "filelist/cue_sheet.h"

#include "engine/windows1252.h"
#include "filelist/file_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <utility>

namespace {

// One line of a sheet split into its command and the rest, read as players read it: a quoted value ends
// at its closing quote; an unquoted one is the rest of the line ("REM GENRE Field Recording").
struct SheetLine {
    QString command; // upper case
    QStringView rest;
};

SheetLine SplitLine(QStringView line) {
    qsizetype end = 0;
    while (end < line.size() && !line[end].isSpace())
        ++end;
    return {line.first(end).toString().toUpper(), line.sliced(end).trimmed()};
}

// The first word of `text`, and what follows it.
std::pair<QStringView, QStringView> FirstWord(QStringView text) {
    qsizetype end = 0;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    return {text.first(end), text.sliced(end).trimmed()};
}

QString Value(QStringView text) {
    if (text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        return (close < 0 ? text.sliced(1) : text.sliced(1, close - 1)).trimmed().toString();
    }
    return text.trimmed().toString();
}

// A FILE entry's name: quoted, or every word but the last (the file's type).
QString FileName(QStringView text) {
    if (text.startsWith(u'"'))
        return Value(text);
    const qsizetype lastBlank = text.lastIndexOf(u' ');
    return (lastBlank < 0 ? text : text.first(lastBlank)).trimmed().toString();
}

// An INDEX time, "mm:ss:ff" in CD frames (75 to the second); -1 when it is none. Minutes may pass 99.
long CueTime(QStringView text) {
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() != 3)
        return -1;
    long values[3] = {};
    for (int part = 0; part < 3; ++part) {
        // A few digits each: longer ones are no time, and could overflow.
        if (parts[part].isEmpty() || parts[part].size() > 6)
            return -1;
        for (const QChar digit : parts[part]) {
            if (digit < u'0' || digit > u'9')
                return -1;
        }
        values[part] = parts[part].toLong();
    }
    if (values[1] >= 60 || values[2] >= 75)
        return -1;
    return (values[0] * 60 + values[1]) * 75 + values[2];
}

// The texts an album and each of its tracks may have; true when the command was one of them.
template <typename Described> bool TakeText(Described& into, const QString& command, QStringView rest) {
    if (command == u"TITLE")
        into.title = Value(rest);
    else if (command == u"PERFORMER")
        into.performer = Value(rest);
    else if (command == u"SONGWRITER")
        into.songwriter = Value(rest);
    else if (command == u"GENRE")
        into.genre = Value(rest);
    else
        return false;
    return true;
}

// REM lines: the genre and date of the album or a track, and the album's disc number, number of discs
// and comment. Other remarks (a ripper's log, ReplayGain figures) are passed over.
template <typename Described> void TakeRemark(Described& into, CueSheet* album, QStringView rest) {
    const auto [word, value] = FirstWord(rest);
    const QString key = word.toString().toUpper();
    if (key == u"GENRE")
        into.genre = Value(value);
    else if (key == u"DATE")
        into.date = Value(value);
    else if (!album)
        return;
    else if (key == u"DISCNUMBER")
        album->discNumber = Value(value);
    else if (key == u"TOTALDISCS" || key == u"DISCTOTAL")
        album->discTotal = Value(value);
    else if (key == u"COMMENT")
        album->comment = Value(value);
}

// Commands a sheet may hold that name nothing Sonavert lists; passed over without a word.
bool IsOtherSheetCommand(const QString& command) {
    static const char* const kCommands[] = {"ARRANGER",  "CATALOG",   "CDTEXTFILE", "COMPOSER", "DISC_ID",
                                            "FLAGS",     "ISRC",      "MESSAGE",    "POSTGAP",  "PREGAP",
                                            "SIZE_INFO", "TOC_INFO1", "TOC_INFO2",  "UPC_EAN"};
    for (const char* known : kCommands) {
        if (command == QLatin1String(known))
            return true;
    }
    return false;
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
    // A NUL is never in a sheet's text: such a file is something else.
    if (text.contains(QChar(0))) {
        sheet.error = QStringLiteral("Cue Error: The cue sheet cannot be parsed");
        return sheet;
    }
    QString file;
    bool strangeLines = false;
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView trimmed = raw.trimmed();
        if (trimmed.isEmpty())
            continue;
        const SheetLine line = SplitLine(trimmed);
        CueSheetTrack* track = sheet.tracks.empty() ? nullptr : &sheet.tracks.back();
        if (line.command == u"FILE") {
            file = FileName(line.rest);
            // A FILE between a track's pregap and its start (gaps appended to the track before): the
            // track starts in the new file, and its pregap stays at the end of the previous one.
            if (track && track->index01 < 0) {
                track->file = file;
                track->index00 = -1;
            }
        } else if (line.command == u"TRACK") {
            CueSheetTrack next;
            next.number = int(sheet.tracks.size()) + 1;
            next.file = file;
            sheet.tracks.push_back(std::move(next));
        } else if (line.command == u"INDEX") {
            const auto [number, time] = FirstWord(line.rest);
            const long frames = CueTime(time);
            if (!track || frames < 0)
                strangeLines = true;
            else if (number.toInt() == 0)
                track->index00 = frames;
            else if (number.toInt() == 1)
                track->index01 = frames;
        } else if (line.command == u"REM") {
            if (track)
                TakeRemark(*track, nullptr, line.rest);
            else
                TakeRemark(sheet, &sheet, line.rest);
        } else if (!(track ? TakeText(*track, line.command, line.rest)
                           : TakeText(sheet, line.command, line.rest)) &&
                   !IsOtherSheetCommand(line.command)) {
            // A ripper's own command is passed over, as players do.
            strangeLines = true;
        }
    }
    if (sheet.tracks.empty()) {
        // Lines of no known command and no track: whatever the file is, it is not a sheet.
        sheet.error = strangeLines ? QStringLiteral("Cue Error: The cue sheet cannot be parsed")
                                   : QStringLiteral("Cue Error: The cue sheet names no tracks");
    }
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
