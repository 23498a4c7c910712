// The carried tags tests' shared fixture: tagged sources of every format made by the real encoders
// and tagged with TagLib, with a back and a front cover, and the program's own path from reading
// a source through the request builder and the pipeline to reading the output back with TagLib.
#pragma once

#include "tests/formats/carried_tags_reading.h"

#include <QTemporaryDir>
#include <memory>

namespace carriedtest {

// The sources, the covers, the test's own libraries and components, and one conversion.
class CarriedTagsFixture : public QObject {
protected:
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
            // ALAC sources are read under AAC's entry, as every .m4a file is; the formats that only read
            // have sources of their own, made by other tools (tests/formats/other/).
            if (source.code == AudioFormat::Wav || source.code == AudioFormat::Alac || !source.writes())
                continue;
            for (const AudioFormatEntry& output : AudioFormats())
                if (output.writes())
                    QTest::addRow("%s -> %s", source.extension, output.extension)
                        << int(source.code) << int(output.code);
        }
    }

    void setUpCase() {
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
            if (format.code == AudioFormat::Wav || format.code == AudioFormat::Alac || !format.writes())
                continue;
            // A back cover first, then the front cover, which is the one to carry.
            const QString source = path(QStringLiteral("sources/tagged.") + QLatin1String(format.extension));
            QVERIFY2(makeSource(format.code, source,
                                {{m_png, QStringLiteral("image/png"), 4},
                                 {m_jpeg, QStringLiteral("image/jpeg"), 3}}),
                     format.extension);
        }
    }
};

} // namespace carriedtest
