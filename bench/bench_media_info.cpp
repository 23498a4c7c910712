// The media information reader against mediainfo, in one run: `sonavert-cli --info` over a folder of
// short tagged MP3 and Ogg Vorbis files, against `mediainfo` reading the same folder in one process.
//
//   bench_media_info [files]   generates the folder (1000 files by default), runs both, prints the table
//
// Both sides read every file's tags and stream properties and print a report of them; each runs in a
// child process, taking turns, and the folder is read once beforehand so both find it in the page cache.
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace {

constexpr int kRepeats = 5;
constexpr double kTimeTarget = 1.0; // at least as fast as mediainfo

bool Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Two seconds of the benchmark tone, encoded once by each peer encoder.
bool MakeTemplates(const QDir& dir, QString& mp3, QString& ogg) {
    const QString minute = dir.filePath(QStringLiteral("minute.wav"));
    const QString wav = dir.filePath(QStringLiteral("short.wav"));
    mp3 = dir.filePath(QStringLiteral("template.mp3"));
    ogg = dir.filePath(QStringLiteral("template.ogg"));
    return WriteToneWav(minute, 1, 44100) &&
           Run(QStringLiteral("sox"),
               {minute, wav, QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("2")}) &&
           Run(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, mp3}) &&
           Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), ogg, wav});
}

bool WriteTags(const QString& path, int index) {
    TagLib::FileRef file(QFile::encodeName(path).constData(), false);
    if (file.isNull() || !file.tag())
        return false;
    TagLib::Tag* tag = file.tag();
    tag->setArtist(
        TagLib::String(QStringLiteral("Artist %1").arg(index % 37).toStdString(), TagLib::String::UTF8));
    tag->setAlbum(
        TagLib::String(QStringLiteral("Album %1").arg(index % 11).toStdString(), TagLib::String::UTF8));
    tag->setTitle(
        TagLib::String(QStringLiteral("Song number %1").arg(index).toStdString(), TagLib::String::UTF8));
    tag->setGenre("Rock");
    tag->setComment("generated for the benchmark");
    tag->setYear(static_cast<unsigned>(1970 + index % 50));
    tag->setTrack(static_cast<unsigned>(index % 20 + 1));
    return file.save();
}

bool MakeFolder(const QString& folder, int count, const QString& mp3, const QString& ogg) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const bool even = i % 2 == 0;
        const QString path =
            folder + QStringLiteral("/%1.%2").arg(i, 4, 10, QChar(u'0')).arg(even ? u"mp3" : u"ogg");
        if (!QFile::copy(even ? mp3 : ogg, path) || !WriteTags(path, i))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 1000;
    if (count < 2) {
        std::fprintf(stderr, "usage: bench_media_info [files]\n");
        return 2;
    }
    QTemporaryDir dir;
    QString mp3;
    QString ogg;
    const QString folder = dir.filePath(QStringLiteral("library"));
    if (!MakeTemplates(QDir(dir.path()), mp3, ogg) || !MakeFolder(folder, count, mp3, ogg)) {
        std::fprintf(stderr, "cannot generate the files\n");
        return 1;
    }
    const Command ours{
        app.applicationDirPath() + QStringLiteral("/sonavert-cli"), {QStringLiteral("--info"), folder}, {}};
    const Command peer{QStringLiteral("mediainfo"), {folder}, {}};
    RunChild(ours.program, ours.arguments); // both sides find the files in the page cache
    const SideBySide result = BestOfInTurns(kRepeats, ours, peer);
    if (!result.ok()) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    const double ratio = result.ours.seconds / result.peer.seconds;
    std::printf("%d tagged files (half 2 s MP3 at 128 kbit/s, half 2 s Ogg Vorbis q3), best of %d runs each; "
                "target: ratio <= %.1f\n",
                count, kRepeats, kTimeTarget);
    std::printf("%-32s %11s %11s %7s %13s %9s  %s\n", "reading", "sonavert s", "mediainfo s", "ratio",
                "sonavert MiB", "peer MiB", "target");
    std::printf("%-32s %11.3f %11.3f %7.2f %13.1f %9.1f  %s\n", "--info folder / mediainfo folder",
                result.ours.seconds, result.peer.seconds, ratio, result.ours.peakMiB, result.peer.peakMiB,
                ratio <= kTimeTarget ? "met" : "MISSED");
    return 0;
}
