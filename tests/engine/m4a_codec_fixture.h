// The M4A tests' shared fixture: WAV and FLAC sources, M4A files of ffmpeg's own, and the stream as
// ffprobe sees it.
#pragma once

#include "engine/formats/format_table.h"
#include "engine/formats/m4a/m4a_codec.h"
#include "engine/formats/m4a/m4a_format.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/channel_tones.h"
#include "tests/support/decoder_run.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

namespace m4atest {

using namespace fixture;

inline OutputSettings AacSettings(int bitrate = 192, int vbr = 0, int quality = 3) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Aac;
    settings.aacBitrate = bitrate;
    settings.aacVbr = vbr;
    settings.aacQuality = quality;
    return settings;
}

inline OutputSettings FormatSettings(int32_t format) {
    OutputSettings settings;
    settings.outputFormat = format;
    return settings;
}

// What ffprobe says of a file's first audio stream and its container, as "key=value" lines.
inline QMap<QString, QString> Probe(const QString& file, const QString& report) {
    QMap<QString, QString> values;
    if (!RunTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=codec_name,sample_rate,channels,duration_ts,bits_per_raw_sample:"
                                 "format=format_name:format_tags=major_brand"),
                  QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), QStringLiteral("-o"),
                  report, file}))
        return values;
    QFile text(report);
    if (!text.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : text.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values[QString::fromUtf8(line.left(equals)).remove(QStringLiteral("TAG:"))] =
                QString::fromUtf8(line.mid(equals + 1));
    }
    return values;
}

// The set-up every case of these tests shares.
class M4aCodecFixture : public QObject {
protected:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Our encoder through the pipeline, from any source the fixtures read.
    void convert(const QString& source, const QString& output, const OutputSettings& settings,
                 const std::function<void(CConversionTask&)>& edit = {}) {
        CConversionTask task = MakeTask(source, output, settings);
        if (edit)
            edit(task);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
    }

    // ffmpeg's own M4A file of a WAV fixture, with `codec` and any further arguments.
    void ffmpegFile(const QString& wav, const QString& m4a, const QStringList& arguments) {
        QVERIFY(RunTool(QStringLiteral("ffmpeg"),
                        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                    QStringLiteral("-i"), wav} +
                            arguments + QStringList{QStringLiteral("-f"), QStringLiteral("ipod"), m4a}));
    }

    // The frames ffmpeg decodes of a file, by the size of its raw 32-bit output.
    int64_t FfmpegFrames(const QString& file, int channels) {
        const QString raw = file + QStringLiteral(".raw");
        if (!RunTool(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("s32le"), raw}))
            return -1;
        return QFileInfo(raw).size() / 4 / channels;
    }

    void setUpCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() &&
                     !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty(),
                 "ffmpeg is not installed");
    }
};

} // namespace m4atest
