// The chunked lossy encoders' shared fixture: a music-like source (chords, noise bands, drum-like
// transients; no pure tone, which would hide an encoder's state at a join), a task run with chunk
// threads, and the measure of how a chunked encode differs from a single-stream one at the joins
// against elsewhere in the file.
#pragma once

#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/sample_buffers.h"
#include "tests/support/headless_observer.h"
#include "tests/support/wav_fixture.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace chunktest {

// Interleaved samples in [-1, 1): per channel its own chords (four notes with three harmonics each,
// a new chord every half second), a slowly swept resonant noise band, and every quarter second a
// hi-hat-like burst of noise, every second a kick-like falling sine. Peaks near 0.6.
inline std::vector<float> MusicLike(int rate, int channels, int64_t frames) {
    std::vector<float> out(size_t(frames) * size_t(channels));
    static const double kRoots[] = {220.0, 174.61, 261.63, 196.0, 233.08, 146.83};
    uint32_t noise = 12345;
    const auto nextNoise = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return double(int32_t(noise)) / 2147483648.0;
    };
    for (int channel = 0; channel < channels; ++channel) {
        double y1 = 0.0;
        double y2 = 0.0;
        double hatHigh = 0.0;
        for (int64_t n = 0; n < frames; ++n) {
            const double t = double(n) / rate;
            const auto chord = int64_t(t * 2.0);
            const double inChord = t * 2.0 - double(chord);
            const double root = kRoots[size_t((chord + channel) % 6)];
            const double envelope = std::min(1.0, inChord * 40.0) * std::exp(-inChord * 1.5);
            double value = 0.0;
            for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
                for (int harmonic = 1; harmonic <= 3; ++harmonic)
                    value += 0.03 / harmonic * std::sin(2.0 * M_PI * root * ratio * harmonic * t + channel);
            }
            value *= envelope;
            // A resonator swept between about 500 Hz and 4 kHz over eight seconds.
            const double centre = 2250.0 + 1750.0 * std::sin(2.0 * M_PI * t / 8.0 + channel);
            const double radius = 0.995;
            const double a1 = 2.0 * radius * std::cos(2.0 * M_PI * centre / rate);
            const double band = nextNoise() * 0.002 + a1 * y1 - radius * radius * y2;
            y2 = y1;
            y1 = band;
            value += band;
            const double sinceHat = std::fmod(t + 0.11 * channel, 0.25);
            const double white = nextNoise();
            hatHigh = white - hatHigh * 0.6; // tilted up, a cymbal's brightness
            value += 0.04 * hatHigh * std::exp(-sinceHat * 90.0);
            const double sinceKick = std::fmod(t, 1.0);
            value +=
                0.35 * std::exp(-sinceKick * 25.0) *
                std::sin(2.0 * M_PI * (45.0 * sinceKick + 40.0 * (1.0 - std::exp(-sinceKick * 30.0)) / 30.0));
            out[size_t(n) * size_t(channels) + size_t(channel)] = float(std::clamp(value, -0.99, 0.99));
        }
    }
    return out;
}

inline bool WriteMusicWav(const QString& path, int rate, int channels, int64_t frames, int format) {
    const std::vector<float> samples = MusicLike(rate, channels, frames);
    return fixture::WriteWav(path, rate, channels, format, frames, [&](int64_t frame, int channel) {
        return double(samples[size_t(frame) * size_t(channels) + size_t(channel)]);
    });
}

// The threads of this process, so a test can tell that a run left none of its own behind.
inline int ThreadCount() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct ChunkedResult {
    TaskEnd end;
    std::shared_ptr<HeadlessObserver> observer;
    uint64_t samplesDone = 0; // the file counter once the stages ended
};

// Runs one task as fixture::RunTask does, with `threads` chunk threads; when `stopAtShare` is between
// 0 and 1, Cancel is pressed once that share of the work is counted done.
inline ChunkedResult RunChunked(const CConversionTask& task, const OutputSettings& settings, uint32_t threads,
                                double stopAtShare = 0.0) {
    static SampleBufferOwner owner;
    ChunkedResult outcome;
    outcome.observer = std::make_shared<HeadlessObserver>();
    auto run = std::make_shared<TaskRun>();
    run->task = task;
    run->chunkThreads = threads;
    run->control = std::make_shared<ConversionControl>();
    run->control->observer = outcome.observer;
    run->control->buffers = owner.buffers();
    run->control->settings = settings;
    run->control->samplesTotal = task.totalOutputSamples;
    run->control->running = true;
    run->control->buffers->reset();
    std::atomic<bool> ended{false};
    std::thread canceller;
    if (stopAtShare > 0.0) {
        const auto stopAt = uint64_t(double(task.totalOutputSamples) * stopAtShare);
        canceller = std::thread([&ended, &run, stopAt] {
            while (!ended.load() && run->control->samplesDoneFile.load() < stopAt)
                std::this_thread::yield();
            run->control->stop();
        });
    }
    outcome.end = ConvertTaskAndWait(run, kStageWaitLimit);
    ended.store(true);
    if (canceller.joinable())
        canceller.join();
    outcome.samplesDone = run->control->samplesDoneFile.load();
    return outcome;
}

// The peaks of the difference of two decodes of the same source (interleaved, same channels and rate)
// over windows of `windowFrames`: those centred on a join and those elsewhere, tiled between the joins
// and clear of the stream's first and last windows. In dB of full scale.
struct JoinMeasure {
    std::vector<double> joinPeaks;
    std::vector<double> elsewherePeaks;
    double worstJoin() const { return *std::max_element(joinPeaks.begin(), joinPeaks.end()); }
    double worstElsewhere() const { return *std::max_element(elsewherePeaks.begin(), elsewherePeaks.end()); }
    double medianElsewhere() const {
        std::vector<double> sorted = elsewherePeaks;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    QString text() const {
        QStringList joins;
        for (const double peak : joinPeaks)
            joins << QString::number(peak, 'f', 1);
        return QStringLiteral("join windows %1 dBFS; elsewhere (%2 windows) worst %3, median %4 dBFS")
            .arg(joins.join(QStringLiteral(", ")))
            .arg(elsewherePeaks.size())
            .arg(worstElsewhere(), 0, 'f', 1)
            .arg(medianElsewhere(), 0, 'f', 1);
    }
};

inline double PeakDb(const std::vector<float>& a, const std::vector<float>& b, int channels, int64_t from,
                     int64_t to) {
    double peak = 1e-9;
    for (int64_t i = from * channels; i < to * channels; ++i)
        peak = std::max(peak, double(std::abs(a[size_t(i)] - b[size_t(i)])));
    return 20.0 * std::log10(peak);
}

inline JoinMeasure MeasureJoins(const std::vector<float>& single, const std::vector<float>& chunked,
                                int channels, const std::vector<int64_t>& joins, int64_t windowFrames) {
    JoinMeasure measure;
    const auto frames = int64_t(std::min(single.size(), chunked.size()) / size_t(channels));
    const int64_t half = windowFrames / 2;
    for (const int64_t join : joins)
        measure.joinPeaks.push_back(PeakDb(single, chunked, channels, join - half, join + half));
    for (int64_t from = windowFrames; from + 2 * windowFrames <= frames; from += windowFrames) {
        const int64_t to = from + windowFrames;
        const bool nearJoin = std::any_of(
            joins.begin(), joins.end(), [&](int64_t join) { return to > join - half && from < join + half; });
        if (!nearJoin)
            measure.elsewherePeaks.push_back(PeakDb(single, chunked, channels, from, to));
    }
    return measure;
}

// Against the source itself: each encode's own coding error (its decode less the source, both at the
// decode's rate) in the window of each join, the chunked encode's beside the single one's in the same
// stretch of the music. In dB of full scale.
struct ErrorAtJoins {
    std::vector<double> chunked;
    std::vector<double> single;
    // How much louder the chunked encode's error is at its worst join than the single one's there.
    double worstExcess() const {
        double worst = -1000.0;
        for (size_t i = 0; i < chunked.size(); ++i)
            worst = std::max(worst, chunked[i] - single[i]);
        return worst;
    }
    QString text() const {
        QStringList pairs;
        for (size_t i = 0; i < chunked.size(); ++i)
            pairs << QStringLiteral("%1 (single %2)").arg(chunked[i], 0, 'f', 1).arg(single[i], 0, 'f', 1);
        return QStringLiteral("coding error at the joins %1 dBFS").arg(pairs.join(QStringLiteral(", ")));
    }
};

inline ErrorAtJoins MeasureErrorAtJoins(const std::vector<float>& source, const std::vector<float>& single,
                                        const std::vector<float>& chunked, int channels,
                                        const std::vector<int64_t>& joins, int64_t windowFrames) {
    ErrorAtJoins measure;
    const int64_t half = windowFrames / 2;
    for (const int64_t join : joins) {
        measure.chunked.push_back(PeakDb(source, chunked, channels, join - half, join + half));
        measure.single.push_back(PeakDb(source, single, channels, join - half, join + half));
    }
    return measure;
}

} // namespace chunktest
