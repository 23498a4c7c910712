// The media information reader tests' shared fixture: WAV written with libsndfile, MP3 by lame, Ogg
// Vorbis by oggenc and vorbiscomment, WMA by ffmpeg, each case a copy of one of them; tag
// combinations added with TagLib or, where TagLib would not write them (empty tags, raw
// Windows-1252 bytes), byte by byte.
#pragma once

#include "engine/audio_format.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/output_settings.h"
#include "engine/program_folder.h"
#include "filelist/file_entries.h"
#include "filelist/media_info_reader.h"
#include "platform/component_registry/component_registry.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>
#include <unistd.h>

namespace mediainfotest {

using namespace fixture;

// Turns a fixture file into the case under test; false when it could not.
using FileMaker = std::function<bool(const QString& path)>;

// A row that also keeps the icon of every message.
struct RecordingRow : MediaRow {
    QList<MessageIcon> icons;
    void showMessage(const QString& text, MessageIcon icon) override {
        MediaRow::showMessage(text, icon);
        icons.append(icon);
    }
};

// The eight tag texts of an entry in the list's order: artist, album artist, album, track, title,
// genre, date, comment.
inline QStringList EntryTexts(const MediaEntry& e) {
    return {e.artist, e.albumArtist, e.album, e.track, e.title, e.genre, e.year, e.comment};
}

inline QStringList CellTexts(const MediaRow& row) {
    QStringList texts;
    for (int column = ColumnArtist; column <= ColumnComment; ++column)
        texts.append(row.cells[column]);
    return texts;
}

// Texts given as "artist=…" pairs; every other text empty.
inline QStringList Texts(std::initializer_list<std::pair<const char*, QString>> given) {
    static const QStringList names = {QStringLiteral("artist"), QStringLiteral("albumArtist"),
                                      QStringLiteral("album"),  QStringLiteral("track"),
                                      QStringLiteral("title"),  QStringLiteral("genre"),
                                      QStringLiteral("year"),   QStringLiteral("comment")};
    QStringList texts(names.size());
    for (const auto& [name, value] : given) {
        const qsizetype index = names.indexOf(QLatin1String(name));
        Q_ASSERT(index >= 0);
        texts[index] = value;
    }
    return texts;
}

inline QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

inline QByteArray Field(const QByteArray& text, int size) {
    return text.left(size).leftJustified(size, '\0');
}

// An ID3v1.1 tag exactly as a writer of that era leaves it: raw bytes, no encoding but the writer's
// code page.
inline QByteArray Id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                        const QByteArray& year, const QByteArray& comment, uint8_t track, uint8_t genre) {
    QByteArray tag("TAG");
    tag += Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field(year, 4) + Field(comment, 28);
    tag += '\0';
    tag += char(track);
    tag += char(genre);
    return tag;
}

// An APEv2 tag without items: its 32-byte footer alone.
inline QByteArray EmptyApeTag() {
    QByteArray footer("APETAGEX");
    const auto le32 = [&footer](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            footer += char((v >> (8 * i)) & 0xFF);
    };
    le32(2000); // version
    le32(32);   // tag size without a header
    le32(0);    // items
    le32(0);    // flags
    footer += QByteArray(8, '\0');
    return footer;
}

// An ID3v2.3 tag holding no frames, only padding.
inline QByteArray EmptyId3v2Tag() {
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x10", 10);
    return tag + QByteArray(16, '\0');
}

inline bool Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

inline bool Prepend(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray all = bytes + file.readAll();
    return file.seek(0) && file.write(all) == all.size();
}

inline bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Overwrites bytes at `offset` from the first occurrence of `marker` in the file.
inline bool Patch(const QString& path, const QByteArray& marker, int offset, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qsizetype at = file.readAll().indexOf(marker);
    return at >= 0 && file.seek(at + offset) && file.write(bytes) == bytes.size();
}

inline TagLib::String Utf8(const char* text) {
    return TagLib::String(text, TagLib::String::UTF8);
}

// Writes the ID3v2 (version 3 or 4) and APE tags that `fill` sets, nothing else.
inline bool SaveMpegTags(const QString& path, int id3v2Version,
                         const std::function<void(TagLib::ID3v2::Tag*, TagLib::APE::Tag*)>& fill) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        return false;
    fill(id3v2Version ? file.ID3v2Tag(true) : nullptr, file.APETag(true));
    int kinds = TagLib::MPEG::File::APE;
    if (id3v2Version)
        kinds |= TagLib::MPEG::File::ID3v2;
    return file.save(kinds, TagLib::File::StripOthers,
                     id3v2Version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
}

// Sets "name=value" attributes; the name "artist" sets the artist of the content description.
inline bool SetAsfAttributes(const QString& path, const QStringList& attributes) {
    TagLib::ASF::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    for (const QString& attribute : attributes) {
        const qsizetype equals = attribute.indexOf(u'=');
        const TagLib::String name = Utf8(attribute.left(equals).toUtf8().constData());
        const TagLib::String text = Utf8(attribute.mid(equals + 1).toUtf8().constData());
        if (name == "artist")
            file.tag()->setArtist(text);
        else
            file.tag()->setAttribute(name, TagLib::ASF::Attribute(text));
    }
    return file.save();
}

// The base fixtures, the test's own libraries and components, and reading a file as AddFile does.
class MediaInfoFixture : public QObject {
protected:
    // Every fixture path holds non-ASCII characters, as users' music folders do.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/reader-été-XXXXXX")};
    QTemporaryDir m_config; // the component registry of this test, never the user's
    std::unique_ptr<Mpg123Library> m_mpg123;
    std::unique_ptr<WmaComponents> m_wma;
    QString m_wav;  // 1 s, 44100 Hz, 16-bit stereo
    QString m_mp3;  // the same by lame at 128 kbit/s, no tags
    QString m_ogg;  // the same by oggenc
    QString m_wma1; // the same by ffmpeg, WMA version 2

    // Leased from the test's own library and components as the files need them, as a loader's are.
    mutable ReadingContexts m_contexts;

    // What AddFile does for a new row after the file-system cells.
    RecordingRow read(const QString& path) const {
        RecordingRow row;
        row.entry.format = uint8_t(FormatOfExtension(path));
        ReadMediaInfo(row.entry, row, path, m_contexts);
        ReadBitrate(row.entry, row, path, row.entry.format);
        return row;
    }

    // A copy of a base fixture for the current row, made into the case by `make`.
    QString rowFile(const QString& base, const FileMaker& make) const {
        const QString path = RowPath(m_dir.path(), u'.' + QFileInfo(base).suffix());
        QFile::remove(path);
        if (!QFile::copy(base, path) || !make(path))
            return {};
        return path;
    }

    static bool Encode(const char* tool, const QStringList& arguments) {
        const QString program = Tool(tool);
        return !program.isEmpty() && RunTool(program, arguments);
    }

    static bool Comment(const QString& ogg, const QStringList& comments) {
        QStringList arguments = {QStringLiteral("-w")};
        if (comments.isEmpty())
            arguments << QStringLiteral("-c") << QStringLiteral("/dev/null");
        for (const QString& comment : comments)
            arguments << QStringLiteral("-t") << comment;
        return Encode("vorbiscomment", arguments << ogg);
    }

    void setUpCase() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QString error;
        QVERIFY2(ComponentRegistry::Register(ProgramFolder() + QStringLiteral("/NCTWMAFile2.dll"), &error),
                 qPrintable(error));
        m_wma = std::make_unique<WmaComponents>();
        QVERIFY2(m_wma->isReady(), qPrintable(m_wma->creationErrors().join(u'\n')));
        m_mpg123 = std::make_unique<Mpg123Library>();
        QVERIFY2(m_mpg123->isReady(), qPrintable(m_mpg123->startError()));

        m_wav = m_dir.filePath(QStringLiteral("base.wav"));
        QVERIFY(WriteToneWav(m_wav, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        m_mp3 = m_dir.filePath(QStringLiteral("base.mp3"));
        QVERIFY(Encode("lame", {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                QStringLiteral("--cbr"), m_wav, m_mp3}));
        m_ogg = m_dir.filePath(QStringLiteral("base.ogg"));
        QVERIFY(Encode("oggenc", {QStringLiteral("-Q"), QStringLiteral("-o"), m_ogg, m_wav}));
        m_wma1 = m_dir.filePath(QStringLiteral("base.wma"));
        QVERIFY(Encode("ffmpeg",
                       {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                        QStringLiteral("-i"), m_wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                        QStringLiteral("-b:a"), QStringLiteral("128k"), m_wma1}));
    }
};

} // namespace mediainfotest

Q_DECLARE_METATYPE(mediainfotest::FileMaker)
