// The sonavert-cli tests' shared fixture: a settings folder and home of their own, the program
// run as a separate process, and the WAV, MP3 and Ogg sources made with the real tools.
#pragma once

#include "tests/support/wav_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <map>
#include <sndfile.h>
#include <unistd.h>

namespace clitest {

using namespace fixture;

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline QStringList Lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// A fixture tool (lame, oggenc) run to completion; true when it exited with 0.
inline bool Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Every log line is numbered and timed as the progress window shows it.
inline bool AllNumberedAndTimed(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{3,} \\d\\d:\\d\\d:\\d\\d \\S"));
    const QStringList lines = Lines(text);
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return pattern.match(line).hasMatch();
    });
}

// The folders every run uses and the ways to start the program and make its sources.
class CliFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    QString m_config;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // `environment` adds to or overrides the test's own settings folder and home.
    QProcess* start(const QStringList& arguments, const QMap<QString, QString>& overrides = {}) {
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            environment.insert(it.key(), it.value());
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(SONAVERT_CLI), arguments);
        if (!process->waitForStarted())
            qFatal("sonavert-cli did not start");
        return process;
    }

    CliRun run(const QStringList& arguments, const QMap<QString, QString>& overrides = {}) {
        QProcess* process = start(arguments, overrides);
        process->waitForFinished(120000);
        CliRun result{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                      QString::fromLocal8Bit(process->readAllStandardOutput()),
                      QString::fromLocal8Bit(process->readAllStandardError())};
        delete process;
        return result;
    }

    // Records `library` in the component registry under `config`, as the build and Mendkit do.
    static bool registerComponent(const QString& config, const QString& library) {
        const QString program = QFileInfo(QStringLiteral(SONAVERT_CLI)).path();
        QProcess registration;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        registration.setProcessEnvironment(environment);
        registration.start(program + QStringLiteral("/sonavert-regsvr"), {library, QStringLiteral("/s")});
        return registration.waitForFinished() && registration.exitCode() == 0;
    }

    // What the stalling component logged in a run, one event a line.
    static QStringList ComponentEvents(const QString& log) {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? Lines(QString::fromUtf8(file.readAll())) : QStringList();
    }

    void makeWav(const QString& file, int rate = 44100, int channels = 2, double seconds = 1.5) {
        QDir().mkpath(QFileInfo(file).path());
        if (!WriteToneWav(file, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, int64_t(rate * seconds)))
            qFatal("cannot write %s", qPrintable(file));
    }

    void makeMp3(const QString& file) {
        const QString wav = file + QStringLiteral(".source.wav");
        makeWav(wav);
        if (!Tool(QStringLiteral("lame"),
                  {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                   QStringLiteral("--ta"), QStringLiteral("Ärtist"), QStringLiteral("--tt"),
                   QStringLiteral("Tïtle"), QStringLiteral("--tn"), QStringLiteral("3/12"),
                   QStringLiteral("--add-id3v2"), wav, file}))
            qFatal("lame failed");
        QFile::remove(wav);
    }

    void makeOgg(const QString& file, int rate = 22050, int channels = 1) {
        const QString wav = file + QStringLiteral(".source.wav");
        makeWav(wav, rate, channels);
        // Two ARTIST fields: oggenc writes the first, vorbiscomment appends the second.
        if (!Tool(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-a"),
                                             QStringLiteral("Artist A"), QStringLiteral("-o"), file, wav}) ||
            !Tool(QStringLiteral("vorbiscomment"),
                  {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("ARTIST=Artist B"), file}))
            qFatal("oggenc or vorbiscomment failed");
        QFile::remove(wav);
    }

    static SF_INFO WavInfo(const QString& file) {
        SF_INFO info{};
        SNDFILE* sound = sf_open(QFile::encodeName(file).constData(), SFM_READ, &info);
        if (sound)
            sf_close(sound);
        else
            info = SF_INFO{};
        return info;
    }

    // Duration in seconds and codec of a file, as ffprobe sees it.
    static QString Probe(const QString& file) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                     QStringLiteral("csv=p=0"), file});
        probe.waitForFinished();
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    }

    void setUpCase() {
        m_config = path(QStringLiteral("config"));
        QDir().mkpath(m_config);
        QDir().mkpath(path(QStringLiteral("home/Music")));
    }
};

} // namespace clitest
