// The tag writers tests' shared fixture: real MP3, Ogg Vorbis and WMA files made by ffmpeg, the texts
// written into them, and the ways to read them back with TagLib, from the raw bytes and with ffprobe.
#pragma once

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

namespace tagwriterstest {

const QString kEncoderText = QStringLiteral("Sonavert\r\nhttps://sonavert.brisklyn.com");
const QString kFailure = QStringLiteral("Fail to write tag!");

struct Texts {
    QString artist, albumArtist, album, track, title, genre, year, comment;
};

inline QString FromTag(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

inline QString Tool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

// Runs a tool to completion; its standard output, or a null array when it failed.
inline QByteArray RunTool(const QString& program, const QStringList& arguments) {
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

inline QByteArray ReadAll(const QString& path) {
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

inline Texts PlainTexts() {
    return {QStringLiteral("Artist"), QStringLiteral("Album Artist"), QStringLiteral("Album"),
            QStringLiteral("7/12"),   QStringLiteral("Title"),        QStringLiteral("Rock"),
            QStringLiteral("2003"),   QStringLiteral("Comment")};
}

inline bool LandlockAvailable() {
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
inline ChildResult RunWithWritesDenied(Run& r) {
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

// The set-up every case of these tests shares.
class TagWritersFixture : public QObject {
protected:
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

    void setUpCase() {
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
};

} // namespace tagwriterstest

Q_DECLARE_METATYPE(tagwriterstest::Texts)
