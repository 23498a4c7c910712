// The Ogg Vorbis tests' shared fixture: WAV tones, Ogg files made by independent tools, and what
// vorbisfile finds in a stream.
#pragma once

#include "engine/formats/ogg/ogg_codec.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_convert.h"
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
#include <cerrno>
#include <cmath>
#include <complex>
#include <numbers>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace oggtest {

using namespace fixture;

constexpr double kFullScale = 2147483648.0;

// A whole single-format Ogg Vorbis file as vorbisfile decodes it.
struct OggContent {
    int sampleRate = 0;
    int channels = 0;
    int serial = 0;
    long nominalBitrate = 0;
    std::vector<double> samples; // interleaved, full scale 1.0
};

inline bool ReadOgg(const QString& path, OggContent& content) {
    OggVorbis_File file;
    if (ov_fopen(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    const vorbis_info* info = ov_info(&file, -1);
    content.sampleRate = int(info->rate);
    content.channels = info->channels;
    content.serial = ov_serialnumber(&file, -1);
    content.nominalBitrate = info->bitrate_nominal;
    content.samples.clear();
    bool ok = true;
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        const long frames = ov_read_float(&file, &pcm, 4096, &link);
        if (frames == 0)
            break;
        if (frames < 0 || ov_info(&file, link)->channels != content.channels) {
            ok = false;
            break;
        }
        for (long f = 0; f < frames; ++f) {
            for (int c = 0; c < content.channels; ++c)
                content.samples.push_back(pcm[c][f]);
        }
    }
    ov_clear(&file);
    return ok;
}

inline std::vector<double> ToDoubles(const std::vector<int32_t>& samples) {
    std::vector<double> result(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        result[i] = double(samples[i]) / kFullScale;
    return result;
}

inline std::vector<double> Channel(const std::vector<double>& interleaved, int channels, int channel) {
    std::vector<double> result;
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels))
        result.push_back(interleaved[i]);
    return result;
}

struct Tone {
    double amplitude = 0; // of the component at the probed frequency
    double purity = 0;    // share of the channel's energy that component holds
};

// Probes one frequency over the middle 80 % of a channel, away from the encoder's edges.
inline Tone MeasureTone(const std::vector<double>& channel, double rate, double hz) {
    const size_t begin = channel.size() / 10;
    const size_t end = channel.size() - begin;
    std::complex<double> sum;
    double energy = 0;
    for (size_t n = begin; n < end; ++n) {
        sum += channel[n] * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(n) / rate);
        energy += channel[n] * channel[n];
    }
    const double count = double(end - begin);
    Tone tone;
    tone.amplitude = 2.0 * std::abs(sum) / count;
    tone.purity = energy > 0 ? (tone.amplitude * tone.amplitude / 2.0) / (energy / count) : 0.0;
    return tone;
}

// Signal-to-noise ratio of `actual` against `reference`, in dB, over their common length.
inline double SnrDb(const std::vector<double>& reference, const std::vector<double>& actual) {
    double signal = 0;
    double noise = 0;
    for (size_t i = 0; i < std::min(reference.size(), actual.size()); ++i) {
        signal += reference[i] * reference[i];
        noise += (reference[i] - actual[i]) * (reference[i] - actual[i]);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

// The tones of the fixtures: a different frequency and level per channel, so that a swapped or
// misinterleaved channel shows.
constexpr double kToneHz[] = {997.0, 1499.0};
constexpr double kToneLevel[] = {0.5, 0.25};

inline bool WriteTwoToneWav(const QString& path, int rate, int channels, int64_t frames) {
    return WriteWav(path, rate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames, [=](int64_t f, int c) {
        return kToneLevel[c % 2] * std::sin(2.0 * std::numbers::pi * kToneHz[c % 2] * double(f) / rate);
    });
}

// Checks every channel for its own tone at its own level (within 0.5 dB) and little else.
inline void VerifyTones(const std::vector<double>& samples, int channels, int rate) {
    for (int c = 0; c < channels; ++c) {
        const Tone tone = MeasureTone(Channel(samples, channels, c), rate, kToneHz[c % 2]);
        const double levelDb = 20.0 * std::log10(tone.amplitude / kToneLevel[c % 2]);
        QVERIFY2(std::abs(levelDb) < 0.5,
                 qPrintable(QStringLiteral("channel %1 level off by %2 dB").arg(c).arg(levelDb)));
        QVERIFY2(tone.purity > 0.98,
                 qPrintable(QStringLiteral("channel %1 purity %2").arg(c).arg(tone.purity)));
    }
}

inline OutputSettings OggSettings(int quality = 3) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Ogg;
    settings.oggQuality = quality;
    return settings;
}

// A task for an Ogg source, as the task builder would make it from the file's properties.
inline CConversionTask MakeOggTask(const QString& source, const QString& destination,
                                   const OutputSettings& settings) {
    CConversionTask task;
    task.sourcePath = source;
    task.destinationPath = destination;
    task.sourceFormat = AudioFormat::Ogg;
    task.sourceSampleRate = 44100;
    task.sourceChannels = 2;
    uint64_t totalSamples = 0;
    OggVorbis_File file;
    if (ov_fopen(QFile::encodeName(source).constData(), &file) == 0) {
        const vorbis_info* info = ov_info(&file, -1);
        task.sourceSampleRate = uint32_t(info->rate);
        task.sourceChannels = uint32_t(info->channels);
        totalSamples = uint64_t(ov_pcm_total(&file, -1)) * task.sourceChannels;
        ov_clear(&file);
    }
    DeriveTaskOutput(task, settings, totalSamples);
    return task;
}

// The nominal bit rate libvorbis records for a quality, channel count and rate.
inline long NominalBitrate(int channels, int rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    const long nominal =
        vorbis_encode_init_vbr(&info, channels, rate, quality) == 0 ? info.bitrate_nominal : -1;
    vorbis_info_clear(&info);
    return nominal;
}

// The set-up every case of these tests shares.
class OggCodecFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    QString m_ffmpeg;
    QString m_sox;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Our encoder, WAV fixture to Ogg, through the pipeline.
    void encode(const QString& wav, const QString& ogg, int quality = 3) {
        const OutputSettings settings = OggSettings(quality);
        const CConversionTask task = MakeWavTask(wav, ogg, settings);
        QCOMPARE(task.needsResampling, 0);
        const TaskResult result = RunTask(task, settings);
        QVERIFY2(result.running && result.result == 1, qPrintable(result.observer->errors().join(u'\n')));
    }

    void setUpCase() {
        QVERIFY(m_dir.isValid());

        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        m_sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    }
};

} // namespace oggtest
