// The mirror tests' shared fixture: a library of small FLAC files made with sox and tagged with
// metaflac, sonavert-cli run as a separate process with a settings folder, home and trash of its own,
// and the independent tools that read what it wrote (ffprobe, ffmpeg's packet hashes, opusinfo).
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace mirrortest {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// A tool run to completion; its standard output, or a null string when it failed.
inline QString Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out;
}

// A file's stamps as stat() gives them, to see that a run left a file alone.
struct Stamp {
    qint64 size = -1;
    qint64 nanoseconds = -1;
    quint64 inode = 0;
    bool operator==(const Stamp& other) const = default;
};

inline Stamp StampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            quint64(info.st_ino)};
}

class MirrorFixture : public QObject {
protected:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString library() const { return path(QStringLiteral("library")); }
    QString mirror() const { return path(QStringLiteral("mirror")); }
    QString inLibrary(const QString& name) const { return library() + u'/' + name; }
    QString inMirror(const QString& name) const { return mirror() + u'/' + name; }
    QString trash() const { return path(QStringLiteral("data/Trash")); }

    // A fresh library and mirror folder for each case.
    void resetFolders() {
        for (const QString& folder : {library(), mirror(), path(QStringLiteral("data"))})
            QDir(folder).removeRecursively();
        QDir().mkpath(library());
        QDir().mkpath(mirror());
        QDir().mkpath(path(QStringLiteral("config")));
        QDir().mkpath(path(QStringLiteral("home")));
    }

    Run run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(SONAVERT_CLI), arguments);
        process.waitForFinished(180000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        return environment;
    }

    // The mirror of the whole library as Opus, with `extra` options.
    QStringList mirrorArguments(const QStringList& extra = {}) const {
        return QStringList{QStringLiteral("--mirror"),
                           QStringLiteral("--format"),
                           QStringLiteral("opus"),
                           QStringLiteral("--jobs"),
                           QStringLiteral("2"),
                           QStringLiteral("--out"),
                           mirror()} +
               extra + QStringList{library()};
    }
    Run mirrorRun(const QStringList& extra = {}) { return run(mirrorArguments(extra)); }

    // A tagged FLAC tone: `frequency` Hz, `seconds` long, at `gain` dB.
    static void MakeFlac(const QString& file, int frequency, double seconds = 1.0, const QString& title = {},
                         const QString& album = QStringLiteral("Album"), double gain = -6) {
        QDir().mkpath(QFileInfo(file).path());
        QFile::remove(file);
        if (Tool(QStringLiteral("sox"),
                 {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                  QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), file,
                  QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                  QString::number(frequency), QStringLiteral("gain"), QString::number(gain)})
                .isNull())
            qFatal("sox failed");
        SetTags(file, {QStringLiteral("ARTIST=Artist"), QStringLiteral("ALBUM=") + album,
                       QStringLiteral("TITLE=") + (title.isEmpty() ? QFileInfo(file).baseName() : title)});
    }

    static void SetTags(const QString& file, const QStringList& tags) {
        QStringList arguments;
        for (const QString& tag : tags) {
            arguments << QStringLiteral("--remove-tag=") + tag.section(u'=', 0, 0)
                      << QStringLiteral("--set-tag=") + tag;
        }
        if (Tool(QStringLiteral("metaflac"), arguments << file).isNull())
            qFatal("metaflac failed");
    }

    // The hash of every audio packet as stored, without decoding: equal when the audio was not
    // encoded again.
    static QString AudioPackets(const QString& file) {
        const QString lines =
            Tool(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                  QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"),
                  QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
        QStringList packets;
        for (const QString& line : lines.split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(u'#'))
                packets.append(line.section(u',', -1).trimmed());
        }
        return packets.join(u' ');
    }

    // The stream's duration in seconds as ffprobe reads it; -1 when it cannot read the file.
    static double Duration(const QString& file) {
        const QString text =
            Tool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                  QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
        bool ok = false;
        const double seconds = text.trimmed().toDouble(&ok);
        return ok ? seconds : -1;
    }

    // One comment of an Opus file as opusinfo prints it ("NAME=value"); empty when missing.
    static QString OpusComment(const QString& file, const QString& name) {
        const QString info = Tool(QStringLiteral("opusinfo"), {file});
        for (const QString& line : info.split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (trimmed.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return trimmed.section(u'=', 1);
        }
        return {};
    }

    // The files below `folder`, relative, sorted, hidden ones too.
    static QStringList FilesBelow(const QString& folder) {
        QStringList files;
        QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            files.append(QDir(folder).relativeFilePath(walk.next()));
        files.sort();
        return files;
    }

    // The end line's count of one kind: "… 3 convert, …".
    static int Count(const QString& out, const QString& kind) {
        const QRegularExpression end(QStringLiteral("Mirror (preview of )?.*: (.*)\\.$"),
                                     QRegularExpression::MultilineOption);
        QRegularExpressionMatchIterator matches = end.globalMatch(out);
        QString counts;
        while (matches.hasNext())
            counts = matches.next().captured(2);
        const QRegularExpression one(QStringLiteral("(\\d+) ") + QRegularExpression::escape(kind) +
                                     QStringLiteral("(,|$)"));
        const QRegularExpressionMatch match = one.match(counts);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
};

} // namespace mirrortest
