// Tags beyond the eight texts, and the front cover, carried from every source format to every output
// format along the program's own path: sources made by the real encoders and tagged with TagLib, read
// by the list's reader, made into tasks by the request builder, converted by the pipeline, and the
// outputs read back with TagLib. Also the MP4 item list's share, on files made by ffmpeg, and the
// numbers that name outputs from the tags of each source kind.
#include "batch/conversion_request.h"
#include "engine/formats/format_table.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/formats/wma/asf_file_size.h"
#include "engine/tags/carried_tags.h"
#include "engine/tags/source_tags.h"
#include "filelist/file_entries.h"
#include "filelist/media_info_reader.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <sndfile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

using namespace fixture;

namespace {

const QStringList kArtists = {QStringLiteral("Ann Arbor"), QStringLiteral("Кино")};
const QStringList kAlbumArtists = {QStringLiteral("Various"), QStringLiteral("Compilers")};
const QStringList kGenres = {QStringLiteral("Rock"), QStringLiteral("Jazz")};
const QStringList kComposers = {QStringLiteral("Clara Schumann"), QStringLiteral("Дмитрий Шостакович")};

QString Text(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

TagLib::String Tag(const QString& text) {
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

QStringList Texts(const TagLib::StringList& strings) {
    QStringList texts;
    for (const TagLib::String& text : strings)
        texts.push_back(Text(text));
    return texts;
}

TagLib::StringList Tags(const QStringList& texts) {
    TagLib::StringList strings;
    for (const QString& text : texts)
        strings.append(Tag(text));
    return strings;
}

TagLib::ByteVector Bytes(const QByteArray& bytes) {
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

QByteArray FromBytes(const TagLib::ByteVector& bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture for a source's tag; the same in every format's own form.
struct SourcePicture {
    QByteArray data;
    QString mimeType;
    int type; // the ID3v2, FLAC and ASF number: 3 front cover, 4 back cover
};

// What an output's tags were found to hold, in one form for every format.
struct Found {
    QStringList artists;
    QStringList albumArtists;
    QStringList spacedAlbumArtists; // a Vorbis comment's "ALBUM ARTIST", beside its ALBUMARTIST
    QStringList genres;
    QStringList composers;
    QString disc;
    QString discTotal;
    QString trackNumber;
    QString trackTotal;
    QString id3v1Artist;
    QString id3v1Genre;
    int pictures = 0;
    QByteArray cover;
    QString mimeType;
    int coverType = -1;
};

// ASF stores the second and later values of a name apart from the first (in the metadata library),
// and TagLib reads them back in the order of the objects in the file: a WMA file keeps every value but
// not necessarily their order.
QStringList InOrder(QStringList values, bool ordered) {
    if (!ordered)
        values.sort();
    return values;
}

QString After(const QString& text, char16_t separator) {
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + 1);
}

QString Before(const QString& text, char16_t separator) {
    return text.section(separator, 0, 0);
}

QStringList XiphValues(const TagLib::Ogg::XiphComment& comment, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto found = comment.fieldListMap().find(name);
        if (found != comment.fieldListMap().end())
            return Texts(found->second);
    }
    return {};
}

QString XiphValue(const TagLib::Ogg::XiphComment& comment, std::initializer_list<const char*> names) {
    const QStringList values = XiphValues(comment, names);
    return values.isEmpty() ? QString() : values.join(u'|');
}

void ReadXiph(Found& found, TagLib::Ogg::XiphComment& comment,
              const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    found.artists = XiphValues(comment, {"ARTIST"});
    found.albumArtists = XiphValues(comment, {"ALBUMARTIST"});
    found.spacedAlbumArtists = XiphValues(comment, {"ALBUM ARTIST"});
    found.genres = XiphValues(comment, {"GENRE"});
    found.composers = XiphValues(comment, {"COMPOSER"});
    // Each number and each total in a field of its own, as players and taggers read them.
    found.disc = XiphValue(comment, {"DISCNUMBER"});
    found.discTotal = XiphValue(comment, {"DISCTOTAL"});
    found.trackNumber = XiphValue(comment, {"TRACKNUMBER"});
    found.trackTotal = XiphValue(comment, {"TRACKTOTAL"});
    found.pictures = int(pictures.size());
    if (!pictures.isEmpty()) {
        found.cover = FromBytes(pictures.front()->data());
        found.mimeType = Text(pictures.front()->mimeType());
        found.coverType = int(pictures.front()->type());
    }
}

QStringList Id3v2Values(const TagLib::ID3v2::Tag& tag, const char* id) {
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    QStringList values;
    for (const TagLib::ID3v2::Frame* frame : frames) {
        if (const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(frame))
            values += Texts(text->fieldList());
    }
    return values;
}

QStringList AsfValues(const TagLib::ASF::Tag& tag, const char* name) {
    QStringList values;
    for (const TagLib::ASF::Attribute& attribute : tag.attribute(name))
        values.push_back(Text(attribute.toString()));
    return values;
}

Found ReadOutput(int32_t format, const QString& path) {
    Found found;
    const QByteArray name = QFile::encodeName(path);
    switch (format) {
    case AudioFormat::Mp3: {
        TagLib::MPEG::File file(name.constData(), false);
        if (file.hasID3v1Tag()) {
            found.id3v1Artist = Text(file.ID3v1Tag()->artist());
            found.id3v1Genre = Text(file.ID3v1Tag()->genre());
        }
        if (!file.hasID3v2Tag())
            break;
        const TagLib::ID3v2::Tag& tag = *file.ID3v2Tag();
        found.artists = Id3v2Values(tag, "TPE1");
        found.albumArtists = Id3v2Values(tag, "TPE2");
        found.genres = Id3v2Values(tag, "TCON");
        found.composers = Id3v2Values(tag, "TCOM");
        const QString disc = Id3v2Values(tag, "TPOS").join(u'|');
        found.disc = Before(disc, u'/');
        found.discTotal = After(disc, u'/');
        found.trackNumber = Before(Id3v2Values(tag, "TRCK").join(u'|'), u'/');
        found.trackTotal = After(Id3v2Values(tag, "TRCK").join(u'|'), u'/');
        const TagLib::ID3v2::FrameList& pictures = tag.frameList("APIC");
        found.pictures = int(pictures.size());
        if (const auto* picture =
                pictures.isEmpty()
                    ? nullptr
                    : dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(pictures.front())) {
            found.cover = FromBytes(picture->picture());
            found.mimeType = Text(picture->mimeType());
            found.coverType = int(picture->type());
        }
        break;
    }
    case AudioFormat::Flac: {
        TagLib::FLAC::File file(name.constData(), false);
        if (file.hasXiphComment())
            ReadXiph(found, *file.xiphComment(), file.pictureList());
        break;
    }
    case AudioFormat::Ogg: {
        TagLib::Ogg::Vorbis::File file(name.constData(), false);
        if (file.tag())
            ReadXiph(found, *file.tag(), file.tag()->pictureList());
        break;
    }
    case AudioFormat::Opus: {
        TagLib::Ogg::Opus::File file(name.constData(), false);
        if (file.tag())
            ReadXiph(found, *file.tag(), file.tag()->pictureList());
        break;
    }
    case AudioFormat::Wma: {
        TagLib::ASF::File file(name.constData(), false);
        if (!file.tag())
            break;
        const TagLib::ASF::Tag& tag = *file.tag();
        if (!tag.artist().isEmpty())
            found.artists = QStringList{Text(tag.artist())};
        found.albumArtists = AsfValues(tag, "WM/AlbumArtist");
        found.genres = AsfValues(tag, "WM/Genre");
        found.composers = AsfValues(tag, "WM/Composer");
        const QString disc = AsfValues(tag, "WM/PartOfSet").join(u'|');
        found.disc = Before(disc, u'/');
        found.discTotal = After(disc, u'/');
        found.trackNumber = Before(AsfValues(tag, "WM/TrackNumber").join(u'|'), u'/');
        found.trackTotal = After(AsfValues(tag, "WM/TrackNumber").join(u'|'), u'/');
        const TagLib::ASF::AttributeList pictures = tag.attribute("WM/Picture");
        found.pictures = int(pictures.size());
        if (!pictures.isEmpty()) {
            const TagLib::ASF::Picture picture = pictures.front().toPicture();
            found.cover = FromBytes(picture.picture());
            found.mimeType = Text(picture.mimeType());
            found.coverType = int(picture.type());
        }
        break;
    }
    case AudioFormat::Aac:
    case AudioFormat::Alac: {
        TagLib::MP4::File file(name.constData(), false);
        if (!file.tag())
            break;
        const TagLib::MP4::Tag& tag = *file.tag();
        const auto values = [&tag](const char* item) {
            return tag.contains(item) ? Texts(tag.item(item).toStringList()) : QStringList();
        };
        found.artists = values("\251ART");
        found.albumArtists = values("aART");
        found.genres = values("\251gen");
        found.composers = values("\251wrt");
        if (tag.contains("disk")) {
            const TagLib::MP4::Item::IntPair disc = tag.item("disk").toIntPair();
            found.disc = QString::number(disc.first);
            found.discTotal = disc.second > 0 ? QString::number(disc.second) : QString();
        }
        if (tag.contains("trkn"))
            found.trackNumber = QString::number(tag.item("trkn").toIntPair().first);
        if (tag.contains("trkn") && tag.item("trkn").toIntPair().second > 0)
            found.trackTotal = QString::number(tag.item("trkn").toIntPair().second);
        const TagLib::MP4::CoverArtList covers =
            tag.contains("covr") ? tag.item("covr").toCoverArtList() : TagLib::MP4::CoverArtList();
        found.pictures = int(covers.size());
        if (!covers.isEmpty()) {
            found.cover = FromBytes(covers.front().data());
            found.mimeType = covers.front().format() == TagLib::MP4::CoverArt::PNG
                                 ? QStringLiteral("image/png")
                                 : QStringLiteral("image/jpeg");
            found.coverType = 3; // an MP4 cover is the front cover
        }
        break;
    }
    default:
        break;
    }
    return found;
}

} // namespace

class TestCarriedTags : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config; // the component registry of this test, never the user's
    Mpg123Library m_mpg123;
    std::unique_ptr<WmaComponents> m_wma;
    mutable ReadingContexts m_contexts; // leased from the two above as the files read need them
    QString m_tone;
    QByteArray m_jpeg;
    QByteArray m_png;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static OutputSettings SettingsFor(int32_t format) {
        if (format == AudioFormat::Wma)
            return WmaSettings();
        OutputSettings settings;
        settings.outputFormat = format;
        return settings;
    }

    // The audio of a source of `format` at `file`, made by the format's usual encoder; WMA by ours, as
    // the component decodes only what a Windows Media encoder writes.
    bool encodeSource(int32_t format, const QString& file) const {
        switch (format) {
        case AudioFormat::Mp3:
            return RunTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), m_tone, file});
        case AudioFormat::Ogg:
            return RunTool(QStringLiteral("oggenc"),
                           {QStringLiteral("-Q"), m_tone, QStringLiteral("-o"), file});
        case AudioFormat::Flac:
            return RunTool(QStringLiteral("flac"), {QStringLiteral("--silent"), QStringLiteral("-f"), m_tone,
                                                    QStringLiteral("-o"), file});
        case AudioFormat::Opus:
            return RunTool(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), m_tone, file});
        case AudioFormat::Aac:
            return RunTool(QStringLiteral("ffmpeg"),
                           {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-y"), QStringLiteral("-i"), m_tone, QStringLiteral("-c:a"),
                            QStringLiteral("aac"), file});
        case AudioFormat::Wma: {
            const OutputSettings settings = WmaSettings();
            const TaskResult result = RunTask(MakeWavTask(m_tone, file, settings), settings);
            return result.running && result.result == 1;
        }
        default:
            return false;
        }
    }

    // A source with several artists, album artists, genres and composers, disc 2 of 3, track 7 of 12
    // and the pictures given, in the tag kind of its format. ASF holds one artist: it gets them joined.
    bool makeSource(int32_t format, const QString& file, const std::vector<SourcePicture>& pictures) const {
        if (!encodeSource(format, file))
            return false;
        const QByteArray name = QFile::encodeName(file);
        const auto fillXiph = [](TagLib::Ogg::XiphComment& comment) {
            const auto add = [&comment](const char* field, const QStringList& values) {
                for (const QString& value : values)
                    comment.addField(field, Tag(value), false);
            };
            add("ARTIST", kArtists);
            add("ALBUMARTIST", kAlbumArtists);
            add("GENRE", kGenres);
            add("COMPOSER", kComposers);
            comment.addField("ALBUM", "Album");
            comment.addField("TITLE", "Title");
            comment.addField("TRACKNUMBER", "7");
            comment.addField("TRACKTOTAL", "12");
            comment.addField("DISCNUMBER", "2");
            comment.addField("DISCTOTAL", "3");
        };
        const auto flacPicture = [](const SourcePicture& source) {
            auto* picture = new TagLib::FLAC::Picture;
            picture->setData(Bytes(source.data));
            picture->setMimeType(Tag(source.mimeType));
            picture->setType(TagLib::FLAC::Picture::Type(source.type));
            return picture;
        };
        switch (format) {
        case AudioFormat::Mp3: {
            TagLib::MPEG::File mpeg(name.constData(), false);
            TagLib::ID3v2::Tag& tag = *mpeg.ID3v2Tag(true);
            const auto add = [&tag](const char* id, const QStringList& values) {
                auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
                frame->setText(Tags(values));
                tag.addFrame(frame);
            };
            add("TPE1", kArtists);
            add("TPE2", kAlbumArtists);
            add("TCON", kGenres);
            add("TCOM", kComposers);
            add("TALB", {QStringLiteral("Album")});
            add("TIT2", {QStringLiteral("Title")});
            add("TRCK", {QStringLiteral("7/12")});
            add("TPOS", {QStringLiteral("2/3")});
            for (const SourcePicture& source : pictures) {
                auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
                frame->setPicture(Bytes(source.data));
                frame->setMimeType(Tag(source.mimeType));
                frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(source.type));
                tag.addFrame(frame);
            }
            return mpeg.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
        }
        case AudioFormat::Flac: {
            TagLib::FLAC::File flac(name.constData(), false);
            fillXiph(*flac.xiphComment(true));
            for (const SourcePicture& source : pictures)
                flac.addPicture(flacPicture(source));
            return flac.save();
        }
        case AudioFormat::Ogg: {
            TagLib::Ogg::Vorbis::File ogg(name.constData(), false);
            fillXiph(*ogg.tag());
            for (const SourcePicture& source : pictures)
                ogg.tag()->addPicture(flacPicture(source));
            return ogg.save();
        }
        case AudioFormat::Opus: {
            TagLib::Ogg::Opus::File opus(name.constData(), false);
            fillXiph(*opus.tag());
            for (const SourcePicture& source : pictures)
                opus.tag()->addPicture(flacPicture(source));
            return opus.save();
        }
        case AudioFormat::Aac: {
            TagLib::MP4::File mp4(name.constData(), false);
            TagLib::MP4::Tag& tag = *mp4.tag();
            tag.setItem("\251ART", TagLib::MP4::Item(Tags(kArtists)));
            tag.setItem("aART", TagLib::MP4::Item(Tags(kAlbumArtists)));
            tag.setItem("\251gen", TagLib::MP4::Item(Tags(kGenres)));
            tag.setItem("\251wrt", TagLib::MP4::Item(Tags(kComposers)));
            tag.setItem("\251alb", TagLib::MP4::Item(TagLib::StringList("Album")));
            tag.setItem("\251nam", TagLib::MP4::Item(TagLib::StringList("Title")));
            tag.setItem("trkn", TagLib::MP4::Item(7, 12));
            tag.setItem("disk", TagLib::MP4::Item(2, 3));
            // MP4 covers have no type: the front cover alone stands for the source's pictures.
            TagLib::MP4::CoverArtList covers;
            for (const SourcePicture& source : pictures) {
                if (source.type == 3)
                    covers.append(TagLib::MP4::CoverArt(source.mimeType == QStringLiteral("image/png")
                                                            ? TagLib::MP4::CoverArt::PNG
                                                            : TagLib::MP4::CoverArt::JPEG,
                                                        Bytes(source.data)));
            }
            if (!covers.isEmpty())
                tag.setItem("covr", TagLib::MP4::Item(covers));
            return mp4.save();
        }
        case AudioFormat::Wma: {
            {
                TagLib::ASF::File asf(name.constData(), false);
                TagLib::ASF::Tag& tag = *asf.tag();
                const auto add = [&tag](const char* attribute, const QStringList& values) {
                    for (const QString& value : values)
                        tag.addAttribute(attribute, TagLib::ASF::Attribute(Tag(value)));
                };
                tag.setArtist(Tag(kArtists.join(QStringLiteral("; "))));
                tag.setTitle("Title");
                add("WM/AlbumArtist", kAlbumArtists);
                add("WM/Genre", kGenres);
                add("WM/Composer", kComposers);
                add("WM/AlbumTitle", {QStringLiteral("Album")});
                add("WM/TrackNumber", {QStringLiteral("7")});
                add("WM/PartOfSet", {QStringLiteral("2/3")});
                for (const SourcePicture& source : pictures) {
                    TagLib::ASF::Picture picture;
                    picture.setPicture(Bytes(source.data));
                    picture.setMimeType(Tag(source.mimeType));
                    picture.setType(TagLib::ASF::Picture::Type(source.type));
                    tag.addAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
                }
                if (!asf.save())
                    return false;
            }
            // TagLib leaves the header's file size as it was; the component would find no length.
            return DeclareAsfFileSize(name);
        }
        default:
            return false;
        }
    }

    // Reads the source as the list does, builds its task as a batch does (with `edit` standing for a
    // change the user made to the task's texts), converts it into `folder` and returns the output.
    QString convert(const QString& source, int32_t output, const QString& folder,
                    const std::function<void(CConversionTask&)>& edit = {}) const {
        MediaRow row;
        row.entry.format = uint8_t(FormatOfExtension(source));
        ReadMediaInfo(row.entry, row, source, m_contexts);
        if (row.entry.unreadable) {
            qWarning("the list cannot read %s", qPrintable(source));
            return {};
        }
        ConverterSettings settings = DefaultSettings();
        settings.output = SettingsFor(output);
        settings.OutputFolder = folder + u'/';
        const QFileInfo info(source);
        ConversionRequest request =
            BuildConversionRequest({{info.fileName(), info.absolutePath() + u'/', &row.entry}}, settings);
        if (request.tasks.size() != 1)
            return {};
        CConversionTask& task = request.tasks.front();
        if (edit)
            edit(task);
        const TaskResult result = RunTask(task, settings.output);
        if (!result.running || result.result != 1 || !result.observer->errors().isEmpty()) {
            qWarning("%s", qPrintable(result.observer->errors().join(u'\n')));
            return {};
        }
        return task.destinationPath;
    }

    static void addSourceOutputRows() {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("output");
        for (const AudioFormatEntry& source : AudioFormats()) {
            // ALAC sources are read under AAC's entry, as every .m4a file is.
            if (source.code == AudioFormat::Wav || source.code == AudioFormat::Alac)
                continue;
            for (const AudioFormatEntry& output : AudioFormats())
                QTest::addRow("%s -> %s", source.extension, output.extension)
                    << int(source.code) << int(output.code);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_mpg123.isReady());
        QString error;
        m_wma = StartWmaComponents(m_config.path(), BuiltWmaComponent(), error);
        QVERIFY2(m_wma, qPrintable(error));
        m_tone = path(QStringLiteral("tone.wav"));
        QVERIFY(WriteToneWav(m_tone, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100));
        // Small real images, made by an independent tool.
        for (const char* extension : {"jpg", "png"}) {
            const QString image = path(QStringLiteral("cover.") + QLatin1String(extension));
            QVERIFY(
                RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=24x16"),
                         QStringLiteral("-frames:v"), QStringLiteral("1"), image}));
        }
        m_jpeg = ReadAll(path(QStringLiteral("cover.jpg")));
        m_png = ReadAll(path(QStringLiteral("cover.png")));
        QVERIFY(m_jpeg.startsWith("\xFF\xD8\xFF"));
        QVERIFY(m_png.startsWith("\x89PNG"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sources")));
        for (const AudioFormatEntry& format : AudioFormats()) {
            if (format.code == AudioFormat::Wav || format.code == AudioFormat::Alac)
                continue;
            // A back cover first, then the front cover, which is the one to carry.
            const QString source = path(QStringLiteral("sources/tagged.") + QLatin1String(format.extension));
            QVERIFY2(makeSource(format.code, source,
                                {{m_png, QStringLiteral("image/png"), 4},
                                 {m_jpeg, QStringLiteral("image/jpeg"), 3}}),
                     format.extension);
        }
    }

    // Every value of a field that holds several arrives as a value of its own where the output's tag
    // holds several, joined with "; " where it holds one; the disc, the composers, the track total and
    // the front cover arrive wherever the output's tag has room for them. A WAV output keeps no tags.
    void everyTagAndTheCoverArrive_data() { addSourceOutputRows(); }
    void everyTagAndTheCoverArrive() {
        QFETCH(int, source);
        QFETCH(int, output);
        const AudioFormatEntry* from = FindAudioFormat(source);
        const QString folder = path(QStringLiteral("out/%1-%2").arg(source).arg(output));
        const QString converted =
            convert(path(QStringLiteral("sources/tagged.") + QLatin1String(from->extension)), output, folder);
        QVERIFY(!converted.isEmpty());

        if (output == AudioFormat::Wav) {
            TagLib::RIFF::WAV::File wav(QFile::encodeName(converted).constData(), false);
            QVERIFY(wav.isValid());
            QVERIFY(!wav.hasID3v2Tag());
            QVERIFY(!wav.hasInfoTag());
            return;
        }

        const Found found = ReadOutput(output, converted);
        // ASF keeps one artist: a WMA source's is already joined, and a WMA output joins them.
        const QString joined = kArtists.join(QStringLiteral("; "));
        const bool oneArtist = source == AudioFormat::Wma || output == AudioFormat::Wma;
        QCOMPARE(found.artists, oneArtist ? QStringList{joined} : kArtists);
        const bool ordered = source != AudioFormat::Wma && output != AudioFormat::Wma;
        QCOMPARE(InOrder(found.albumArtists, ordered), InOrder(kAlbumArtists, ordered));
        // Ogg Vorbis keeps the album artist under the name it always had too; FLAC and Opus have
        // ALBUMARTIST alone.
        QCOMPARE(found.spacedAlbumArtists, output == AudioFormat::Ogg ? kAlbumArtists : QStringList());
        QCOMPARE(InOrder(found.genres, ordered), InOrder(kGenres, ordered));
        QCOMPARE(InOrder(found.composers, ordered), InOrder(kComposers, ordered));
        QCOMPARE(found.disc, QStringLiteral("2"));
        QCOMPARE(found.discTotal, QStringLiteral("3"));
        // ASF has no track total of its own: a WMA source gives none, and a WMA output keeps one inside
        // the track text the list shows ("7/12", also from a Vorbis comment's TRACKTOTAL).
        const bool total = source != AudioFormat::Wma;
        QCOMPARE(found.trackNumber, QStringLiteral("7"));
        QCOMPARE(found.trackTotal, total ? QStringLiteral("12") : QString());
        // An MP3 source's output has the source's kinds (ID3v2 alone); the others' get ID3v1 too, which
        // has one artist field, of Windows-1252 characters, and a genre number, which names one genre.
        if (output == AudioFormat::Mp3 && source != AudioFormat::Mp3) {
            QVERIFY2(found.id3v1Artist.startsWith(QStringLiteral("Ann Arbor; ")),
                     qPrintable(found.id3v1Artist));
            QVERIFY2(kGenres.contains(found.id3v1Genre), qPrintable(found.id3v1Genre));
        }
        QCOMPARE(found.pictures, 1);
        QVERIFY(found.cover == m_jpeg);
        QCOMPARE(found.mimeType, QStringLiteral("image/jpeg"));
        QCOMPARE(found.coverType, 3);

        // The output is still one the program reads, the cover and the tags notwithstanding.
        MediaRow row;
        row.entry.format = uint8_t(output);
        ReadMediaInfo(row.entry, row, converted, m_contexts);
        QVERIFY(!row.entry.unreadable);
        QVERIFY2(std::abs(row.entry.duration - 1.0) < 0.3, qPrintable(QString::number(row.entry.duration)));
        // The list finds the album artist under either name, its values joined as in any Vorbis comment.
        if (output == AudioFormat::Flac || output == AudioFormat::Ogg || output == AudioFormat::Opus)
            QCOMPARE(row.entry.albumArtist, kAlbumArtists.join(u' '));
    }

    // An output named from its source's tags takes the disc and track numbers alone and their totals
    // from wherever the source kind keeps them: "7/12" in an ID3v2 frame or an MP4 pair, fields of their
    // own in a Vorbis comment. ASF keeps no track total.
    void numbersNameTheOutput_data() {
        QTest::addColumn<int>("source");
        for (const AudioFormatEntry& source : AudioFormats()) {
            if (source.code != AudioFormat::Wav && source.code != AudioFormat::Alac)
                QTest::newRow(source.extension) << int(source.code);
        }
    }
    void numbersNameTheOutput() {
        QFETCH(int, source);
        const QFileInfo info(
            path(QStringLiteral("sources/tagged.") + QLatin1String(FindAudioFormat(source)->extension)));
        MediaRow row;
        row.entry.format = uint8_t(source);
        ReadMediaInfo(row.entry, row, info.filePath(), m_contexts);
        QVERIFY(!row.entry.unreadable);
        ConverterSettings settings = DefaultSettings();
        settings.output = SettingsFor(AudioFormat::Flac);
        settings.OutputFolder = path(QStringLiteral("named")) + u'/';
        settings.outputLayout = ConverterSettings::NameFromTags;
        settings.namePattern = QStringLiteral("{disc} of {disctotal}/{track} {track:02} of {tracktotal}");
        const ConversionRequest request = BuildConversionRequest(
            {{info.fileName(), info.absolutePath() + u'/', &row.entry}}, settings, false);
        QCOMPARE(request.tasks.size(), size_t(1));
        const QString expected = source == AudioFormat::Wma ? QStringLiteral("2 of 3/7 07 of.flac")
                                                            : QStringLiteral("2 of 3/7 07 of 12.flac");
        QCOMPARE(request.tasks[0].destinationPath, settings.OutputFolder + expected);
    }

    // A picture whose MIME type is missing or generic gets the one its bytes show.
    void coverTypeComesFromTheBytes_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<int>("output");
        QTest::newRow("flac, none -> mp3") << int(AudioFormat::Flac) << QString() << int(AudioFormat::Mp3);
        QTest::newRow("mp3, none -> ogg") << int(AudioFormat::Mp3) << QString() << int(AudioFormat::Ogg);
        QTest::newRow("ogg, octet-stream -> wma")
            << int(AudioFormat::Ogg) << QStringLiteral("application/octet-stream") << int(AudioFormat::Wma);
        QTest::newRow("opus, image/ -> flac")
            << int(AudioFormat::Opus) << QStringLiteral("image/") << int(AudioFormat::Flac);
        QTest::newRow("wma, none -> opus") << int(AudioFormat::Wma) << QString() << int(AudioFormat::Opus);
    }
    void coverTypeComesFromTheBytes() {
        QFETCH(int, source);
        QFETCH(QString, mimeType);
        QFETCH(int, output);
        const QString name =
            QString::fromLatin1(QTest::currentDataTag()).remove(u' ').replace(u'>', u'_').replace(u'/', u'_');
        const QString file = path(
            QStringLiteral("sources/%1.%2").arg(name, QLatin1String(FindAudioFormat(source)->extension)));
        QVERIFY(makeSource(source, file, {{m_png, mimeType, 3}}));
        const QString converted = convert(file, output, path(QStringLiteral("out/") + name));
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(output, converted);
        QCOMPARE(found.pictures, 1);
        QVERIFY(found.cover == m_png);
        QCOMPARE(found.mimeType, QStringLiteral("image/png"));
    }

    // A task whose artist is not the source's (the user changed it) writes its own text alone; what
    // the user left alone still arrives value by value, and the cover too.
    void anEditedTextWins_data() {
        QTest::addColumn<int>("output");
        QTest::newRow("ogg") << int(AudioFormat::Ogg);
        QTest::newRow("mp3") << int(AudioFormat::Mp3);
        QTest::newRow("wma") << int(AudioFormat::Wma);
    }
    void anEditedTextWins() {
        QFETCH(int, output);
        const QString edited = QStringLiteral("Someone Else");
        const QString converted = convert(path(QStringLiteral("sources/tagged.flac")), output,
                                          path(QStringLiteral("out/edited-%1").arg(output)),
                                          [&edited](CConversionTask& task) { task.artist = edited; });
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(output, converted);
        QCOMPARE(found.artists, QStringList{edited});
        const bool ordered = output != AudioFormat::Wma;
        QCOMPARE(InOrder(found.genres, ordered), InOrder(kGenres, ordered));
        QVERIFY(found.cover == m_jpeg);
    }

    // An MP3 source tagged with APE alone: its lists and its cover (an APE binary item, typed by its
    // bytes) reach a Vorbis comment, and an MP3 output, which gets an APE tag again, holds them as lists
    // and as the same binary item.
    void apeTagsTravel_data() {
        QTest::addColumn<int>("output");
        QTest::newRow("ogg") << int(AudioFormat::Ogg);
        QTest::newRow("mp3") << int(AudioFormat::Mp3);
    }
    void apeTagsTravel() {
        QFETCH(int, output);
        const QString source = path(QStringLiteral("sources/ape-%1.mp3").arg(output));
        QVERIFY(encodeSource(AudioFormat::Mp3, source));
        {
            TagLib::MPEG::File mpeg(QFile::encodeName(source).constData(), false);
            TagLib::APE::Tag& tag = *mpeg.APETag(true);
            const auto add = [&tag](const char* key, const QStringList& values) {
                tag.setItem(key, TagLib::APE::Item(key, Tags(values)));
            };
            add("ARTIST", kArtists);
            add("ALBUM ARTIST", kAlbumArtists);
            add("GENRE", kGenres);
            add("COMPOSER", kComposers);
            add("TITLE", {QStringLiteral("Title")});
            add("TRACK", {QStringLiteral("7/12")});
            add("DISC", {QStringLiteral("2/3")});
            TagLib::ByteVector cover("front", 5);
            cover.append('\0');
            cover.append(Bytes(m_jpeg));
            tag.setItem("Cover Art (Front)", TagLib::APE::Item("Cover Art (Front)", cover, true));
            QVERIFY(mpeg.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers));
        }
        const QString converted = convert(source, output, path(QStringLiteral("out/ape-%1").arg(output)));
        QVERIFY(!converted.isEmpty());

        if (output == AudioFormat::Ogg) {
            const Found found = ReadOutput(output, converted);
            QCOMPARE(found.artists, kArtists);
            QCOMPARE(found.albumArtists, kAlbumArtists);
            QCOMPARE(found.genres, kGenres);
            QCOMPARE(found.composers, kComposers);
            QCOMPARE(found.disc, QStringLiteral("2"));
            QCOMPARE(found.discTotal, QStringLiteral("3"));
            QCOMPARE(found.trackTotal, QStringLiteral("12"));
            QCOMPARE(found.pictures, 1);
            QVERIFY(found.cover == m_jpeg);
            QCOMPARE(found.mimeType, QStringLiteral("image/jpeg"));
            return;
        }
        TagLib::MPEG::File mpeg(QFile::encodeName(converted).constData(), false);
        QVERIFY(mpeg.hasAPETag());
        QVERIFY(!mpeg.hasID3v2Tag());
        const TagLib::APE::ItemListMap& items = mpeg.APETag()->itemListMap();
        const auto values = [&items](const char* key) {
            const auto found = items.find(key);
            return found == items.end() ? QStringList() : Texts(found->second.values());
        };
        QCOMPARE(values("ARTIST"), kArtists);
        QCOMPARE(values("ALBUM ARTIST"), kAlbumArtists);
        QCOMPARE(values("GENRE"), kGenres);
        QCOMPARE(values("COMPOSER"), kComposers);
        QCOMPARE(values("DISC"), QStringList{QStringLiteral("2/3")});
        QCOMPARE(values("TRACK"), QStringList{QStringLiteral("7/12")});
        const auto cover = items.find("COVER ART (FRONT)");
        QVERIFY(cover != items.end());
        QCOMPARE(int(cover->second.type()), int(TagLib::APE::Item::Binary));
        const TagLib::ByteVector data = cover->second.binaryData();
        const int end = data.find(TagLib::ByteVector(1, '\0'));
        QCOMPARE(end, 5);
        QVERIFY(FromBytes(data.mid(6)) == m_jpeg);
    }

    // A FLAC source whose only tag is a picture block gives its cover to an MP3 output, which would
    // otherwise get no tags at all.
    void aCoverAloneIsCarried() {
        const QString source = path(QStringLiteral("sources/cover-only.flac"));
        QVERIFY(encodeSource(AudioFormat::Flac, source));
        {
            TagLib::FLAC::File flac(QFile::encodeName(source).constData(), false);
            auto* picture = new TagLib::FLAC::Picture;
            picture->setData(Bytes(m_png));
            picture->setMimeType("image/png");
            picture->setType(TagLib::FLAC::Picture::FrontCover);
            flac.addPicture(picture);
            QVERIFY(flac.save());
        }
        const QString converted = convert(source, AudioFormat::Mp3, path(QStringLiteral("out/cover-only")));
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(AudioFormat::Mp3, converted);
        QCOMPARE(found.pictures, 1);
        QVERIFY(found.cover == m_png);
        QCOMPARE(found.mimeType, QStringLiteral("image/png"));
        QVERIFY(found.artists.isEmpty());
    }

    // A cover too large for a FLAC metadata block (its length has 24 bits) stays out of a FLAC output,
    // which keeps the other tags and decodes; an MP3 output, whose ID3v2 frame can hold it, keeps it.
    void aCoverTooLargeForFlacIsDropped_data() {
        QTest::addColumn<int>("output");
        QTest::newRow("flac") << int(AudioFormat::Flac);
        QTest::newRow("mp3") << int(AudioFormat::Mp3);
    }
    void aCoverTooLargeForFlacIsDropped() {
        QFETCH(int, output);
        const QString source = path(QStringLiteral("sources/large-cover-%1.mp3").arg(output));
        QByteArray large = m_jpeg;
        large.append(QByteArray(0x1000000, '\0')); // JPEG readers stop at the end marker
        QVERIFY(makeSource(AudioFormat::Mp3, source, {{large, QStringLiteral("image/jpeg"), 3}}));
        const QString converted =
            convert(source, output, path(QStringLiteral("out/large-cover-%1").arg(output)));
        QVERIFY(!converted.isEmpty());
        const Found found = ReadOutput(output, converted);
        QCOMPARE(found.artists, kArtists);
        QCOMPARE(found.composers, kComposers);
        if (output == AudioFormat::Mp3) {
            QCOMPARE(found.pictures, 1);
            QVERIFY(found.cover == large);
            return;
        }
        QCOMPARE(found.pictures, 0);
        WavContent decoded;
        QVERIFY(ReadWav(converted, decoded)); // libsndfile decodes FLAC independently of our stages
        QCOMPARE(decoded.channels, 2);
        QCOMPARE(decoded.samples.size(), size_t(2 * 44100));
    }

    // What an MP4 item list receives from a tagged source, over the eight texts an MP4 writer put there
    // with TagLib's own setters and a track number without its total.
    void mp4ItemsReceiveTheSourcesValues() {
        const QString m4a = path(QStringLiteral("written.m4a"));
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), m_tone,
                         QStringLiteral("-c:a"), QStringLiteral("aac"), m4a}));
        MediaRow row;
        const QString source = path(QStringLiteral("sources/tagged.ogg"));
        row.entry.format = uint8_t(FormatOfExtension(source));
        ReadMediaInfo(row.entry, row, source, m_contexts);
        CConversionTask task;
        task.sourcePath = source;
        task.sourceFormat = row.entry.format;
        task.artist = row.entry.artist;
        task.albumArtist = row.entry.albumArtist;
        task.genre = row.entry.genre;
        task.track = row.entry.track;
        const CarriedTags carried = ReadCarriedTags(task);

        {
            TagLib::MP4::File file(QFile::encodeName(m4a).constData(), false);
            QVERIFY(file.isValid() && file.tag());
            TagLib::MP4::Tag& tag = *file.tag();
            tag.setArtist(Tag(task.artist));
            tag.setGenre(Tag(task.genre));
            tag.setItem("aART", TagLib::MP4::Item(Tags({task.albumArtist})));
            tag.setItem("trkn", TagLib::MP4::Item(task.track.section(u'/', 0, 0).toInt(), 0));
            AddCarriedToMp4(tag, carried);
            QVERIFY(file.save());
        }

        TagLib::MP4::File file(QFile::encodeName(m4a).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        const TagLib::MP4::Tag& tag = *file.tag();
        QCOMPARE(Texts(tag.item("\251ART").toStringList()), kArtists);
        QCOMPARE(Texts(tag.item("aART").toStringList()), kAlbumArtists);
        QCOMPARE(Texts(tag.item("\251gen").toStringList()), kGenres);
        QCOMPARE(Texts(tag.item("\251wrt").toStringList()), kComposers);
        QCOMPARE(tag.item("disk").toIntPair().first, 2);
        QCOMPARE(tag.item("disk").toIntPair().second, 3);
        QCOMPARE(tag.item("trkn").toIntPair().first, 7);
        QCOMPARE(tag.item("trkn").toIntPair().second, 12);
        const TagLib::MP4::CoverArtList covers = tag.item("covr").toCoverArtList();
        QCOMPARE(covers.size(), 1u);
        QCOMPARE(int(covers.front().format()), int(TagLib::MP4::CoverArt::JPEG));
        QVERIFY(FromBytes(covers.front().data()) == m_jpeg);
    }

    // An M4A source gives its item list's values and its cover, whose type the bytes tell when the
    // item does not.
    void mp4SourceIsRead() {
        const QString m4a = path(QStringLiteral("source.m4a"));
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), m_tone,
                         QStringLiteral("-c:a"), QStringLiteral("aac"), m4a}));
        {
            TagLib::MP4::File file(QFile::encodeName(m4a).constData(), false);
            QVERIFY(file.isValid() && file.tag());
            TagLib::MP4::Tag& tag = *file.tag();
            tag.setItem("\251ART", TagLib::MP4::Item(Tags(kArtists)));
            tag.setItem("aART", TagLib::MP4::Item(Tags(kAlbumArtists)));
            tag.setItem("\251gen", TagLib::MP4::Item(Tags(kGenres)));
            tag.setItem("\251wrt", TagLib::MP4::Item(Tags(kComposers)));
            tag.setItem("disk", TagLib::MP4::Item(2, 3));
            tag.setItem("trkn", TagLib::MP4::Item(7, 12));
            TagLib::MP4::CoverArtList covers;
            covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::Unknown, Bytes(m_png)));
            tag.setItem("covr", TagLib::MP4::Item(covers));
            QVERIFY(file.save());
        }
        CConversionTask task;
        task.sourcePath = m4a;
        task.sourceFormat = AudioFormat::Aac;
        const SourceTags read = ReadSourceTags(task);
        QCOMPARE(read.artists, kArtists);
        QCOMPARE(read.albumArtists, kAlbumArtists);
        QCOMPARE(read.genres, kGenres);
        QCOMPARE(read.composers, kComposers);
        QCOMPARE(read.discNumber, QStringLiteral("2"));
        QCOMPARE(read.discTotal, QStringLiteral("3"));
        QCOMPARE(read.trackTotal, QStringLiteral("12"));
        QVERIFY(read.cover);
        QVERIFY(read.cover->data == m_png);
        QCOMPARE(read.cover->mimeType, QStringLiteral("image/png"));
    }
};

QTEST_GUILESS_MAIN(TestCarriedTags)
#include "tst_carried_tags.moc"
