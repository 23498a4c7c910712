// The Ogg Opus tests' shared fixture: WAV sources, Opus files made by opusenc, and what opusfile finds
// in a stream.
#pragma once

#include "engine/formats/format_table.h"
#include "engine/formats/opus/opus_codec.h"
#include "engine/formats/opus/opus_format.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/channel_tones.h"
#include "tests/support/damaged_file.h"
#include "tests/support/decoder_run.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <opus/opusfile.h>
#include <sndfile.h>
#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

namespace opustest {

using namespace fixture;

constexpr int kOpusRate = 48000;

// A whole Opus file as opusfile decodes it, at 48 kHz.
struct OpusContent {
    int channels = 0;
    uint32_t inputRate = 0; // the OpusHead's record of the encoder's input
    int mappingFamily = -1;
    int64_t totalFrames = 0; // op_pcm_total
    opus_int32 bitrate = 0;
    std::vector<int32_t> samples; // interleaved, full scale, in opusfile's (Vorbis) channel order
};

inline bool ReadOpus(const QString& path, OpusContent& content) {
    int error = 0;
    OggOpusFile* file = op_open_file(QFile::encodeName(path).constData(), &error);
    if (!file)
        return false;
    const OpusHead* head = op_head(file, -1);
    content.channels = head->channel_count;
    content.inputRate = head->input_sample_rate;
    content.mappingFamily = head->mapping_family;
    content.totalFrames = op_pcm_total(file, -1);
    content.bitrate = op_bitrate(file, -1);
    content.samples.clear();
    std::vector<opus_int16> pcm(size_t(5760 * content.channels));
    bool ok = true;
    for (;;) {
        const int frames = op_read(file, pcm.data(), int(pcm.size()), nullptr);
        if (frames == 0)
            break;
        if (frames < 0) {
            ok = false;
            break;
        }
        for (int i = 0; i < frames * content.channels; ++i)
            content.samples.push_back(int32_t(pcm[size_t(i)]) * 65536);
    }
    op_free(file);
    return ok;
}

inline OutputSettings OpusSettings(int bitrate = 128, int vbr = 1) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Opus;
    settings.opusBitrate = bitrate;
    settings.opusVbr = vbr;
    return settings;
}

inline OutputSettings Mp3Settings() {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Mp3;
    return settings;
}

// The frames a `frames`-frame input at `rate` lasts at 48 kHz.
inline double FramesAt48k(int64_t frames, int rate) {
    return double(frames) * kOpusRate / rate;
}

// The set-up every case of these tests shares.
class OpusCodecFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    QString m_opusenc;
    QString m_opusdec;
    QString m_ffmpeg;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Our encoder, WAV fixture to Opus, through the pipeline.
    void encode(const QString& wav, const QString& opus, const OutputSettings& settings = OpusSettings(),
                const std::function<void(CConversionTask&)>& edit = {}) {
        CConversionTask task = MakeWavTask(wav, opus, settings);
        QCOMPARE(task.needsResampling, 0);
        if (edit)
            edit(task);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
        QVERIFY(result.observer->errors().isEmpty());
    }

    // An Opus file of opusenc's own from a WAV fixture.
    void opusencFile(const QString& wav, const QString& opus) {
        QVERIFY(RunTool(m_opusenc, {QStringLiteral("--quiet"), wav, opus}));
    }

    void setUpCase() {
        QVERIFY(m_dir.isValid());
        m_opusenc = QStandardPaths::findExecutable(QStringLiteral("opusenc"));
        m_opusdec = QStandardPaths::findExecutable(QStringLiteral("opusdec"));
        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY2(!m_opusenc.isEmpty() && !m_opusdec.isEmpty(), "opus-tools is not installed");
    }
};

} // namespace opustest
