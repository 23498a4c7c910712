// The tag writers on real MP3, Ogg Vorbis and WMA files made by ffmpeg, read back with TagLib, with the
// raw bytes of the file and with ffprobe.
#include "engine/formats/mp3/mp3_format.h"
#include "engine/formats/ogg/ogg_format.h"
#include "engine/formats/wma/wma_format.h"
#include "engine/pipeline/conversion_control.h"
#include "engine/tags/tag_writers.h"
#include "tests/support/headless_observer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <linux/landlock.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

namespace {

const QString kEncoderText = QStringLiteral("Sonavert\r\nhttps://sonavert.brisklyn.com");
const QString kFailure = QStringLiteral("Fail to write tag!");

struct Texts {
    QString artist, albumArtist, album, track, title, genre, year, comment;
};

QString FromTag(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

QString Tool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// Runs a tool to completion; its standard output, or a null array when it failed.
QByteArray RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return {};
    }
    QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One task on its own control with a headless receiver, `running` as the batch has it. The output is
// held open as the encoder that created it holds it until the tags are written; an output that is gone
// leaves nothing to hold.
struct Run {
    std::shared_ptr<HeadlessObserver> observer = std::make_shared<HeadlessObserver>();
    TaskRun run;

    Run(const QString& destination, int32_t outputFormat, TagType sourceTagTypes, const Texts& texts,
        int running = 1) {
        CConversionTask& task = run.task;
        task.destinationPath = destination;
        task.outputFormat = outputFormat;
        task.sourceTagTypes = sourceTagTypes;
        task.artist = texts.artist;
        task.albumArtist = texts.albumArtist;
        task.album = texts.album;
        task.track = texts.track;
        task.title = texts.title;
        task.genre = texts.genre;
        task.year = texts.year;
        task.comment = texts.comment;
        run.control = std::make_shared<ConversionControl>();
        run.control->observer = observer;
        run.control->running = running;
        run.createdOutput = ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_CLOEXEC);
    }
};

Texts PlainTexts() {
    return {QStringLiteral("Artist"), QStringLiteral("Album Artist"), QStringLiteral("Album"),
            QStringLiteral("7/12"),   QStringLiteral("Title"),        QStringLiteral("Rock"),
            QStringLiteral("2003"),   QStringLiteral("Comment")};
}

bool LandlockAvailable() {
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

struct ChildResult {
    bool ran = false;
    int result = -1;
    int running = -1;
    QStringList errors;
};

// Runs the writer in a child process that the kernel forbids to open any file for writing, so the
// output is read-only even for root. The child reports its result through a pipe.
ChildResult RunWithWritesDenied(Run& r) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        landlock_ruleset_attr attr{};
        attr.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE;
        const long ruleset = syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
        if (ruleset < 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
            _exit(2);
        const int result = WriteOutputTags(r.run);
        const QByteArray report = (QString::number(result) + u'\n' + QString::number(r.run.control->running) +
                                   u'\n' + r.observer->errors().join(u'\n'))
                                      .toUtf8();
        const bool written = write(fds[1], report.constData(), size_t(report.size())) == report.size();
        _exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray report;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    const QStringList parts = QString::fromUtf8(report).split(u'\n');
    ChildResult child{true, parts.value(0).toInt(), parts.value(1).toInt(), parts.mid(2)};
    child.errors.removeAll(QString());
    return child;
}

} // namespace

Q_DECLARE_METATYPE(Texts)

class TestTagWriters : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_ffmpeg;
    QString m_ffprobe;
    int m_serial = 0;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool makeFixture(const QString& name, const QStringList& encoding) {
        QStringList arguments = {QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                 QStringLiteral("error"),    QStringLiteral("-y"),
                                 QStringLiteral("-f"),       QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),       QStringLiteral("sine=frequency=440:duration=1")};
        arguments << encoding << path(name);
        return !RunTool(m_ffmpeg, arguments).isNull();
    }

    // A fresh copy of a fixture under a new name, as the encoder would have left the output.
    QString outputFrom(const QString& fixture) {
        const QString output =
            path(QStringLiteral("out%1.%2").arg(++m_serial).arg(QFileInfo(fixture).suffix()));
        if (!QFile::copy(path(fixture), output))
            return {};
        return output;
    }

    // The title as ffprobe reads it, from the container's or the stream's tags.
    QString probeTitle(const QString& file) {
        const QByteArray out = RunTool(
            m_ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                        QStringLiteral("format_tags=title:stream_tags=title"), QStringLiteral("-of"),
                        QStringLiteral("default=nw=1:nk=1"), file});
        for (const QString& line : QString::fromUtf8(out).split(u'\n'))
            if (!line.isEmpty())
                return line;
        return {};
    }

    static void addTextRows() {
        QTest::addColumn<Texts>("texts");
        QTest::newRow("Japanese") << Texts{
            QStringLiteral("宇多田ヒカル"), QStringLiteral("宇多田ヒカル"),    QStringLiteral("初恋"),
            QStringLiteral("7/12"),         QStringLiteral("あなた"),          QStringLiteral("ポップ"),
            QStringLiteral("2018"),         QStringLiteral("日本語のコメント")};
        QTest::newRow("Cyrillic") << Texts{QStringLiteral("Кино"),
                                           QStringLiteral("Виктор Цой"),
                                           QStringLiteral("Группа крови"),
                                           QStringLiteral("7/12"),
                                           QStringLiteral("Звезда по имени Солнце"),
                                           QStringLiteral("Рок"),
                                           QStringLiteral("1988"),
                                           QStringLiteral("Комментарий")};
        QTest::newRow("Western European") << Texts{
            QStringLiteral("Beyoncé"), QStringLiteral("Mötley Crüe"),   QStringLiteral("Œuvres – № 1"),
            QStringLiteral("7/12"),    QStringLiteral("Café €5"),       QStringLiteral("Chanson"),
            QStringLiteral("2003"),    QStringLiteral("naïve “quotes”")};
        QTest::newRow("outside the BMP")
            << Texts{QStringLiteral("🎵 Band"), QStringLiteral("𝄞 Ensemble"), QStringLiteral("Album 🎶"),
                     QStringLiteral("7/12"),   QStringLiteral("𝄞 clef"),     QStringLiteral("Genre 🎸"),
                     QStringLiteral("2020"),   QStringLiteral("😀")};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_ffmpeg = Tool(QStringLiteral("ffmpeg"));
        m_ffprobe = Tool(QStringLiteral("ffprobe"));
        if (m_ffmpeg.isEmpty() || m_ffprobe.isEmpty())
            QFAIL("ffmpeg and ffprobe are needed to make and check the fixtures; install the ffmpeg package");

        // An MP3 without any tag, as the encoder leaves it.
        QVERIFY(makeFixture(QStringLiteral("fresh.mp3"),
                            {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                             QStringLiteral("-id3v2_version"), QStringLiteral("0")}));
        // An MP3 that already carries all three kinds, so that removal and replacement show.
        QVERIFY(makeFixture(
            QStringLiteral("tagged.mp3"),
            {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-write_id3v1"),
             QStringLiteral("1"), QStringLiteral("-metadata"), QStringLiteral("title=Old"),
             QStringLiteral("-metadata"), QStringLiteral("artist=Old"), QStringLiteral("-metadata"),
             QStringLiteral("date=1999"), QStringLiteral("-metadata"), QStringLiteral("comment=Old")}));
        {
            // ffmpeg writes no APE tag to MP3; TagLib adds one without touching the ID3 tags.
            TagLib::MPEG::File file(QFile::encodeName(path(QStringLiteral("tagged.mp3"))).constData(), false);
            file.APETag(true)->addValue("TITLE", "Old");
            QVERIFY(file.save(TagLib::MPEG::File::APE, TagLib::File::StripNone, TagLib::ID3v2::v4,
                              TagLib::File::DoNotDuplicate));
        }
        QVERIFY(makeFixture(QStringLiteral("tagged.ogg"),
                            {QStringLiteral("-c:a"), QStringLiteral("libvorbis"), QStringLiteral("-metadata"),
                             QStringLiteral("artist=Old"), QStringLiteral("-metadata"),
                             QStringLiteral("title=Old"), QStringLiteral("-metadata"),
                             QStringLiteral("genre=Old"), QStringLiteral("-metadata"),
                             QStringLiteral("tracknumber=1")}));
        // Title and artist are left out: ffmpeg would also store them as attributes of those names, which
        // ffprobe prefers to the content description that the writer fills.
        QVERIFY(makeFixture(QStringLiteral("tagged.wma"),
                            {QStringLiteral("-c:a"), QStringLiteral("wmav2"), QStringLiteral("-metadata"),
                             QStringLiteral("genre=Rock"), QStringLiteral("-metadata"),
                             QStringLiteral("album=Old Album")}));
        QVERIFY(
            makeFixture(QStringLiteral("plain.wav"), {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));

        // The fixtures start as the tests assume.
        TagLib::MPEG::File tagged(QFile::encodeName(path(QStringLiteral("tagged.mp3"))).constData(), false);
        QVERIFY(tagged.hasID3v1Tag() && tagged.hasID3v2Tag() && tagged.hasAPETag());
        TagLib::MPEG::File fresh(QFile::encodeName(path(QStringLiteral("fresh.mp3"))).constData(), false);
        QVERIFY(!fresh.hasID3v1Tag() && !fresh.hasID3v2Tag() && !fresh.hasAPETag());
    }

    // Which kinds an MP3 output carries, for every kind of source; every other kind is removed. Texts
    // from no tag of the source (a cue sheet's, for a track of an untagged image) get both ID3 kinds.
    void mpegTagKindsFollowTheSource_data() {
        QTest::addColumn<int>("sourceTagTypes");
        QTest::addColumn<bool>("withTexts");
        QTest::addColumn<int>("expected");
        QTest::newRow("ID3v1 + ID3v2") << 0x03 << true << 0x03;
        QTest::newRow("ID3v1 only") << 0x01 << true << 0x01;
        QTest::newRow("ID3v2 only") << 0x02 << true << 0x02;
        QTest::newRow("APE only") << 0x04 << true << 0x04;
        QTest::newRow("ID3v1 + ID3v2 + APE") << 0x07 << true << 0x07;
        QTest::newRow("WMA source") << 0x08 << true << 0x03;
        QTest::newRow("Ogg Vorbis source") << 0x10 << true << 0x03;
        QTest::newRow("APE and an unassigned kind") << 0x44 << true << 0x07;
        QTest::newRow("no tags (WAV source)") << 0x00 << false << 0x00;
        QTest::newRow("texts of no tag (cue sheet)") << 0x00 << true << 0x03;
    }
    void mpegTagKindsFollowTheSource() {
        QFETCH(int, sourceTagTypes);
        QFETCH(bool, withTexts);
        QFETCH(int, expected);

        const QString output = outputFrom(QStringLiteral("tagged.mp3"));
        Run r(output, AudioFormat::Mp3, TagType(sourceTagTypes), withTexts ? PlainTexts() : Texts());
        QCOMPARE(WriteMpegTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());
        QCOMPARE(int(r.run.task.tagTypesToWrite), expected);

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(file.hasID3v1Tag(), bool(expected & 0x01));
        QCOMPARE(file.hasID3v2Tag(), bool(expected & 0x02));
        QCOMPARE(file.hasAPETag(), bool(expected & 0x04));

        // The same, from the bytes: an ID3v2 header at the start, an ID3v1 block at the end, an APE footer.
        const QByteArray bytes = ReadAll(output);
        QCOMPARE(bytes.startsWith("ID3"), bool(expected & 0x02));
        QCOMPARE(bytes.right(128).startsWith("TAG"), bool(expected & 0x01));
        QCOMPARE(bytes.contains("APETAGEX"), bool(expected & 0x04));
        if (expected & 0x01)
            QCOMPARE(FromTag(file.ID3v1Tag()->title()), QStringLiteral("Title"));
        if (expected & 0x02)
            QCOMPARE(FromTag(file.ID3v2Tag()->title()), QStringLiteral("Title"));
        if (expected & 0x04)
            QCOMPARE(FromTag(file.APETag()->title()), QStringLiteral("Title"));
    }

    void id3v2AndApeKeepEveryText_data() { addTextRows(); }
    void id3v2AndApeKeepEveryText() {
        QFETCH(Texts, texts);

        const QString output = outputFrom(QStringLiteral("tagged.mp3"));
        Run r(output, AudioFormat::Mp3, 0x07, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        TagLib::ID3v2::Tag* id3v2 = file.ID3v2Tag();
        QVERIFY(id3v2);
        const std::pair<const char*, QString> frames[] = {
            {"TPE1", texts.artist}, {"TPE2", texts.albumArtist}, {"TALB", texts.album},
            {"TRCK", texts.track},  {"TIT2", texts.title},       {"TCON", texts.genre},
            {"TDRC", texts.year},   {"TENC", kEncoderText},
        };
        for (const auto& [id, expected] : frames) {
            const TagLib::ID3v2::FrameList list = id3v2->frameList(id);
            QVERIFY2(list.size() == 1, id);
            QCOMPARE(FromTag(list.front()->toString()), expected);
            auto* frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(list.front());
            QVERIFY2(frame && frame->textEncoding() == TagLib::String::UTF16, id);
        }
        QCOMPARE(FromTag(id3v2->comment()), texts.comment);
        const TagLib::ID3v2::FrameList comments = id3v2->frameList("COMM");
        QCOMPARE(comments.size(), 1u);
        QCOMPARE(dynamic_cast<TagLib::ID3v2::CommentsFrame*>(comments.front())->textEncoding(),
                 TagLib::String::UTF16);

        TagLib::APE::Tag* ape = file.APETag();
        QVERIFY(ape);
        const std::pair<const char*, QString> items[] = {
            {"ARTIST", texts.artist},     {"ALBUM ARTIST", texts.albumArtist},
            {"ALBUM", texts.album},       {"TRACK", texts.track},
            {"TITLE", texts.title},       {"GENRE", texts.genre},
            {"DATE", texts.year},         {"COMMENT", texts.comment},
            {"ENCODED BY", kEncoderText},
        };
        const TagLib::APE::ItemListMap& map = ape->itemListMap();
        for (const auto& [key, expected] : items) {
            QVERIFY2(map.contains(key), key);
            QCOMPARE(FromTag(map[key].toString()), expected);
        }
        QCOMPARE(FromTag(map["ENCODED BY"].key()), QStringLiteral("Encoded By"));

        // ID3v1 takes the number before the slash.
        QCOMPARE(file.ID3v1Tag()->track(), 7u);

        QCOMPARE(probeTitle(output), texts.title);
    }

    void vorbisCommentKeepsEveryText_data() { addTextRows(); }
    void vorbisCommentKeepsEveryText() {
        QFETCH(Texts, texts);

        const QString output = outputFrom(QStringLiteral("tagged.ogg"));
        Run r(output, AudioFormat::Ogg, 0x10, texts);
        QCOMPARE(WriteVorbisTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());

        TagLib::Ogg::Vorbis::File file(QFile::encodeName(output).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        const TagLib::Ogg::FieldListMap fields = file.tag()->fieldListMap();
        // The album artist under both names an Ogg Vorbis file has had it under; the track's number and
        // total ("7/12") in fields of their own.
        const std::pair<const char*, QString> expectedFields[] = {
            {"ARTIST", texts.artist},
            {"ALBUM ARTIST", texts.albumArtist},
            {"ALBUMARTIST", texts.albumArtist},
            {"ALBUM", texts.album},
            {"TRACKNUMBER", QStringLiteral("7")},
            {"TRACKTOTAL", QStringLiteral("12")},
            {"TITLE", texts.title},
            {"GENRE", texts.genre},
            {"DATE", texts.year},
            {"COMMENT", texts.comment},
            {"ENCODED BY", kEncoderText},
        };
        // Exactly one value each: the fixture's ARTIST, TITLE, GENRE and TRACKNUMBER were replaced.
        for (const auto& [name, expected] : expectedFields) {
            QVERIFY2(fields.contains(name), name);
            QCOMPARE(fields[name].size(), 1u);
            QCOMPARE(FromTag(fields[name].front()), expected);
        }

        QCOMPARE(probeTitle(output), texts.title);
    }

    void asfAttributesKeepEveryTextAndAppend_data() { addTextRows(); }
    void asfAttributesKeepEveryTextAndAppend() {
        QFETCH(Texts, texts);

        const QString output = outputFrom(QStringLiteral("tagged.wma"));
        Run r(output, AudioFormat::Wma, 0x08, texts);
        QCOMPARE(WriteAsfTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());

        TagLib::ASF::File file(QFile::encodeName(output).constData(), false);
        QVERIFY(file.isValid() && file.tag());
        TagLib::ASF::Tag* tag = file.tag();
        QCOMPARE(FromTag(tag->artist()), texts.artist);
        QCOMPARE(FromTag(tag->title()), texts.title);

        const auto values = [tag](const char* name) {
            QStringList list;
            for (const TagLib::ASF::Attribute& attribute : tag->attribute(name))
                list << FromTag(attribute.toString());
            return list;
        };
        // The fixture already had an album and a genre: ours are stored beside them. (Which comes first
        // when read back depends on where in the header TagLib finds each.)
        const auto sorted = [](QStringList list) {
            list.sort();
            return list;
        };
        QCOMPARE(sorted(values("WM/AlbumTitle")), sorted({QStringLiteral("Old Album"), texts.album}));
        QCOMPARE(sorted(values("WM/Genre")), sorted({QStringLiteral("Rock"), texts.genre}));
        QCOMPARE(values("WM/AlbumArtist"), QStringList{texts.albumArtist});
        QCOMPARE(values("WM/TrackNumber"), QStringList{texts.track});
        QCOMPARE(values("WM/Year"), QStringList{texts.year});
        QCOMPARE(values("Description"), QStringList{texts.comment});
        QCOMPARE(values("WM/EncodedBy"), QStringList{kEncoderText});

        QCOMPARE(probeTitle(output), texts.title);
    }

    // ID3v1 holds Windows-1252 bytes; what the code page lacks becomes "?". Checked in the raw 128 bytes.
    void id3v1HoldsWindows1252Bytes_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("e acute and euro") << QStringLiteral("Café €5")
                                          << QByteArray("Caf\xE9 \x80"
                                                        "5");
        QTest::newRow("typographic marks")
            << QStringLiteral("“Œuvre” – ™ š") << QByteArray("\x93\x8Cuvre\x94 \x96 \x99 \x9A");
        QTest::newRow("Japanese") << QStringLiteral("日本語のタイトル") << QByteArray("????????");
        QTest::newRow("Cyrillic") << QStringLiteral("Кино") << QByteArray("????");
        QTest::newRow("outside the BMP") << QStringLiteral("A🎵B") << QByteArray("A?B");
        // The bytes the code page leaves undefined keep their control characters; other C1 controls do not.
        QTest::newRow("C1 controls") << QStringLiteral("a\u0081b\u0080c\u009Dd")
                                     << QByteArray("a\x81"
                                                   "b?c\x9D"
                                                   "d");
        QTest::newRow("longer than the field") << QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz")
                                               << QByteArray("0123456789abcdefghijklmnopqrst");
    }
    void id3v1HoldsWindows1252Bytes() {
        QFETCH(QString, title);
        QFETCH(QByteArray, bytes);

        const QString output = outputFrom(QStringLiteral("fresh.mp3"));
        Texts texts = PlainTexts();
        texts.title = title;
        Run r(output, AudioFormat::Mp3, 0x03, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);

        const QByteArray block = ReadAll(output).right(128);
        QVERIFY(block.startsWith("TAG"));
        QCOMPARE(block.mid(3, 30), bytes + QByteArray(30 - bytes.size(), '\0'));

        // ID3v2 keeps the title exactly.
        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(FromTag(file.ID3v2Tag()->title()), title);
    }

    // Track and year reach ID3v1 as numbers read the way C's atoi reads them.
    void id3v1NumbersAreReadFromTheTextStart_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("year");
        QTest::addColumn<uint>("id3v1Track");
        QTest::addColumn<uint>("id3v1Year");
        QTest::newRow("number and total") << QStringLiteral("7/12") << QStringLiteral("2003") << 7u << 2003u;
        QTest::newRow("blanks and plus") << QStringLiteral("  +3") << QStringLiteral("\t1999") << 3u << 1999u;
        QTest::newRow("trailing text")
            << QStringLiteral("12abc/20") << QStringLiteral("2021-05-01") << 12u << 2021u;
        QTest::newRow("no digits") << QStringLiteral("/5") << QStringLiteral("unknown") << 0u << 0u;
        QTest::newRow("negative") << QStringLiteral("-4") << QStringLiteral("-1977") << 0u << 0u;
        QTest::newRow("beyond one byte") << QStringLiteral("300") << QStringLiteral("1985") << 0u << 1985u;
        QTest::newRow("overflowing digits")
            << QStringLiteral("99999999999999999999") << QStringLiteral("1985") << 0u << 1985u;
    }
    void id3v1NumbersAreReadFromTheTextStart() {
        QFETCH(QString, track);
        QFETCH(QString, year);
        QFETCH(uint, id3v1Track);
        QFETCH(uint, id3v1Year);

        const QString output = outputFrom(QStringLiteral("fresh.mp3"));
        Texts texts = PlainTexts();
        texts.track = track;
        texts.year = year;
        Run r(output, AudioFormat::Mp3, 0x03, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(file.ID3v1Tag()->track(), id3v1Track);
        QCOMPARE(file.ID3v1Tag()->year(), id3v1Year);
        // ID3v2 keeps both texts unchanged.
        QCOMPARE(FromTag(file.ID3v2Tag()->frameList("TRCK").front()->toString()), track);
        QCOMPARE(FromTag(file.ID3v2Tag()->frameList("TDRC").front()->toString()), year);
    }

    // Empty texts: ID3v1 keeps what it had (nothing, on a fresh output), the other kinds lose the field.
    void emptyTextsLeaveId3v1AloneAndRemoveTheOtherFields_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<uint>("id3v1Year");
        QTest::addColumn<QString>("id3v1Title");
        QTest::newRow("fresh output") << QStringLiteral("fresh.mp3") << 0u << QString();
        QTest::newRow("output with tags") << QStringLiteral("tagged.mp3") << 1999u << QStringLiteral("Old");
    }
    void emptyTextsLeaveId3v1AloneAndRemoveTheOtherFields() {
        QFETCH(QString, fixture);
        QFETCH(uint, id3v1Year);
        QFETCH(QString, id3v1Title);

        const QString output = outputFrom(fixture);
        Texts texts;
        texts.artist = QStringLiteral("Artist");
        Run r(output, AudioFormat::Mp3, 0x07, texts);
        QCOMPARE(WriteMpegTags(r.run), 1);

        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(file.ID3v1Tag()->year(), id3v1Year);
        QCOMPARE(FromTag(file.ID3v1Tag()->title()), id3v1Title);
        QCOMPARE(FromTag(file.ID3v1Tag()->artist()), QStringLiteral("Artist"));
        for (const char* id : {"TDRC", "TIT2", "TPE2", "TALB", "TRCK", "TCON", "COMM"})
            QVERIFY2(file.ID3v2Tag()->frameList(id).isEmpty(), id);
        QCOMPARE(FromTag(file.ID3v2Tag()->artist()), QStringLiteral("Artist"));
        const TagLib::APE::ItemListMap& items = file.APETag()->itemListMap();
        for (const char* key : {"DATE", "TITLE", "ALBUM", "TRACK", "GENRE", "COMMENT", "ALBUM ARTIST"})
            QVERIFY2(!items.contains(key), key);
        QVERIFY(items.contains("ENCODED BY"));
    }

    // The entry point of the encoder thread picks the writer by output format.
    void writesTheTagsOfTheOutputFormat_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("WAV") << QStringLiteral("plain.wav") << int(AudioFormat::Wav) << false;
        QTest::newRow("MP3") << QStringLiteral("fresh.mp3") << int(AudioFormat::Mp3) << true;
        QTest::newRow("WMA") << QStringLiteral("tagged.wma") << int(AudioFormat::Wma) << true;
        QTest::newRow("Ogg Vorbis") << QStringLiteral("tagged.ogg") << int(AudioFormat::Ogg) << true;
        QTest::newRow("unknown format") << QStringLiteral("fresh.mp3") << 9 << false;
    }
    void writesTheTagsOfTheOutputFormat() {
        QFETCH(QString, fixture);
        QFETCH(int, outputFormat);
        QFETCH(bool, tagged);

        const QString output = outputFrom(fixture);
        const QByteArray before = ReadAll(output);
        Run r(output, outputFormat, 0x10, PlainTexts());
        QCOMPARE(WriteOutputTags(r.run), 1);
        QCOMPARE(r.observer->texts(), QStringList());
        QCOMPARE(ReadAll(output) != before, tagged);
        if (tagged)
            QCOMPARE(probeTitle(output), QStringLiteral("Title"));
    }

    // A cancelled or failed encoder may leave an empty MP3: it still gets its tags.
    void emptyMpegOutputGetsTags() {
        const QString output = path(QStringLiteral("empty.mp3"));
        QVERIFY(QFile(output).open(QIODevice::WriteOnly));
        Run r(output, AudioFormat::Mp3, 0x03, PlainTexts(), 0);
        QCOMPARE(WriteMpegTags(r.run), 1);
        QVERIFY(!r.run.control->running.load());
        TagLib::MPEG::File file(QFile::encodeName(output).constData(), false);
        QCOMPARE(FromTag(file.ID3v2Tag()->title()), QStringLiteral("Title"));
        QCOMPARE(FromTag(file.ID3v1Tag()->title()), QStringLiteral("Title"));
    }

    // Outputs that cannot take tags: the failure line names the file, the task's status is left alone and
    // an existing file is not changed.
    void failureIsReportedAndStatusKept_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("outputFormat");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("running");
        const std::pair<QString, int> formats[] = {{QStringLiteral("tagged.mp3"), AudioFormat::Mp3},
                                                   {QStringLiteral("tagged.ogg"), AudioFormat::Ogg},
                                                   {QStringLiteral("tagged.wma"), AudioFormat::Wma}};
        for (const auto& [fixture, format] : formats) {
            const QByteArray name = fixture.toLatin1();
            QTest::addRow("%s, writes denied by the kernel", name.constData())
                << fixture << format << QStringLiteral("landlock") << 1;
            QTest::addRow("%s, no write permission", name.constData())
                << fixture << format << QStringLiteral("permission") << 1;
            QTest::addRow("%s, output vanished", name.constData())
                << fixture << format << QStringLiteral("missing") << 1;
            QTest::addRow("%s, output is a folder, batch cancelled", name.constData())
                << fixture << format << QStringLiteral("folder") << 0;
        }
        // Without its headers an Ogg Vorbis or WMA file has no tag to fill; an empty MP3 does (see above).
        QTest::newRow("empty Ogg Vorbis output")
            << QStringLiteral("tagged.ogg") << int(AudioFormat::Ogg) << QStringLiteral("empty") << 1;
        QTest::newRow("empty WMA output")
            << QStringLiteral("tagged.wma") << int(AudioFormat::Wma) << QStringLiteral("empty") << 1;
    }
    void failureIsReportedAndStatusKept() {
        QFETCH(QString, fixture);
        QFETCH(int, outputFormat);
        QFETCH(QString, obstacle);
        QFETCH(int, running);

        QString output = outputFrom(fixture);
        QVERIFY(!output.isEmpty());
        if (obstacle == QLatin1String("missing")) {
            QVERIFY(QFile::remove(output));
        } else if (obstacle == QLatin1String("folder")) {
            QVERIFY(QFile::remove(output));
            QVERIFY(QDir().mkdir(output));
        } else if (obstacle == QLatin1String("empty")) {
            QVERIFY(QFile(output).resize(0));
        } else if (obstacle == QLatin1String("permission")) {
            QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            if (QFile(output).open(QIODevice::ReadWrite))
                QSKIP("this process may write to read-only files (root); the kernel-denied rows cover it");
        } else if (obstacle == QLatin1String("landlock") && !LandlockAvailable()) {
            QSKIP("the kernel offers no Landlock to deny writes; the permission rows cover this case");
        }
        const QByteArray before = ReadAll(output);

        Run r(output, outputFormat, 0x03, PlainTexts(), running);
        int result = -1;
        int runningAfter = -1;
        QStringList errors;
        if (obstacle == QLatin1String("landlock")) {
            const ChildResult child = RunWithWritesDenied(r);
            QVERIFY2(child.ran, "the child with writes denied did not report");
            result = child.result;
            runningAfter = child.running;
            errors = child.errors;
        } else {
            result = WriteOutputTags(r.run);
            runningAfter = r.run.control->running.load();
            errors = r.observer->errors();
        }

        QCOMPARE(result, 0);
        QCOMPARE(errors, QStringList{kFailure + QDir::toNativeSeparators(output)});
        QCOMPARE(runningAfter, running);
        QCOMPARE(ReadAll(output), before);
        if (obstacle == QLatin1String("missing"))
            QVERIFY(!QFileInfo::exists(output));
    }
};

QTEST_GUILESS_MAIN(TestTagWriters)
#include "tst_tag_writers.moc"
