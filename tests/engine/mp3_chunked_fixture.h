// For the chunked MP3 encoder's tests: a music-like signal, the MP3 encoder stage run on it the way the
// pipeline runs it (a producer thread filling the encoder's input, EncodeMp3 on this thread), and checks
// of a stream's frames written independently of the encoder's own parsing: every main_data_begin and
// part2_3_length, LAME's delay, padding and CRCs.
#pragma once

#include "engine/formats/mp3/mp3_codec.h"
#include "engine/pipeline/stage_loops.h"
#include "tests/support/headless_observer.h"
#include "tests/support/mp3_inspection.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace chunkedmp3 {

// Chords of three voices with a few harmonics each, a new note every 150 to 400 ms with a sharp attack
// and a decay, a noise burst as a drum every half second (the transients that make LAME switch to short
// blocks), over a quiet noise floor; the channels differ. Interleaved, full-scale 32-bit.
inline std::vector<int32_t> MusicLikeSignal(int rate, int channels, int64_t frames, uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> mix(size_t(frames) * size_t(channels), 0.0);
    const double twoPi = 2.0 * std::numbers::pi;
    for (int voice = 0; voice < 3; ++voice) {
        for (int64_t start = 0; start < frames;) {
            const auto length = int64_t((0.15 + 0.25 * unit(random)) * rate);
            const double hz = 110.0 * std::pow(2.0, std::floor(unit(random) * 36.0) / 12.0) * (voice + 1);
            const double pan = unit(random);
            for (int64_t i = 0; i < length && start + i < frames; ++i) {
                const double t = double(i) / rate;
                const double envelope = std::min(1.0, t * 400.0) * std::exp(-t * 4.0);
                double value = 0;
                for (int harmonic = 1; harmonic <= 4; ++harmonic)
                    value += std::sin(twoPi * hz * harmonic * t) / (harmonic * harmonic);
                value *= 0.18 * envelope;
                for (int ch = 0; ch < channels; ++ch)
                    mix[size_t(start + i) * size_t(channels) + size_t(ch)] += value * (channels == 1 ? 1.0
                                                                                       : ch == 0     ? pan
                                                                                                 : 1.0 - pan);
            }
            start += length;
        }
    }
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int64_t f = 0; f < frames; ++f) {
        const double sinceBeat = double(f % (rate / 2)) / rate;
        const double drum = 0.25 * std::exp(-sinceBeat * 60.0);
        for (int ch = 0; ch < channels; ++ch)
            mix[size_t(f) * size_t(channels) + size_t(ch)] += noise(random) * (0.003 + drum);
    }
    std::vector<int32_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = int32_t(std::clamp(mix[i], -0.99, 0.99) * 2147483647.0);
    return samples;
}

// The encoder stage on `samples`, fed by a producer thread as a decoder feeds it, with `chunkThreads`
// as the batch runner sets it. When `cancelAfterSamples` is not 0, the run is cancelled once that many
// samples were encoded. The task expects the samples there are, or `expectedSamples` when not 0 (a
// source whose length was misjudged). The lines the encoder logged go to `errors` when given. Returns
// EncodeMp3's result.
inline int RunMp3Encoder(const QString& destination, const OutputSettings& settings, int rate, int channels,
                         const std::vector<int32_t>& samples, uint32_t chunkThreads,
                         uint64_t cancelAfterSamples = 0, uint64_t expectedSamples = 0,
                         QStringList* errors = nullptr) {
    auto observer = std::make_shared<HeadlessObserver>();
    auto run = std::make_shared<TaskRun>();
    run->control = std::make_shared<ConversionControl>();
    run->control->buffers = std::make_shared<SampleBuffers>();
    run->control->settings = settings;
    run->control->running = true;
    run->control->observer = observer;
    run->chunkThreads = chunkThreads;
    CConversionTask& task = run->task;
    task.destinationPath = destination;
    task.outputSampleRate = rate;
    task.outputChannels = channels;
    task.totalOutputSamples = expectedSamples != 0 ? expectedSamples : samples.size();
    task.encoderInput = &run->control->buffers->decodedBuffer;
    task.decoderRunning = 1;
    std::thread producer([run, &samples, cancelAfterSamples] {
        SampleRingBuffer& ring = *run->task.encoderInput;
        for (size_t done = 0; done < samples.size() && run->isRunning();) {
            if (cancelAfterSamples != 0 && run->control->samplesDoneFile.load() >= cancelAfterSamples) {
                run->control->running = false;
                break;
            }
            const auto n = uint32_t(std::min<size_t>(4096, samples.size() - done));
            if (!stage::WaitForSpace(*run, ring, n))
                break;
            ring.Write(samples.data() + done, n);
            done += n;
        }
        run->task.decoderRunning = 0;
    });
    const int result = EncodeMp3(*run);
    run->task.decoderRunning = 0;
    producer.join();
    if (errors)
        *errors = observer->errors();
    else
        for (const QString& error : observer->errors())
            qWarning("%s", qPrintable(error));
    return result;
}

// Side information fields, read here on their own rather than with the encoder's parser.
inline uint32_t Bits(const uint8_t* p, size_t bit, unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++bit)
        value = (value << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1u);
    return value;
}

inline uint32_t MainDataBits(const QByteArray& file, const mp3inspect::FrameHeader& frame) {
    const auto* side =
        reinterpret_cast<const uint8_t*>(file.constData()) + frame.offset + frame.sideInfoStart;
    const bool mpeg1 = frame.version == 1;
    const int channels = frame.mode == 3 ? 1 : 2;
    const size_t first = (mpeg1 ? 9 : 8) + (mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2)) +
                         (mpeg1 ? 4 * size_t(channels) : 0);
    uint32_t bits = 0;
    for (int block = 0; block < (mpeg1 ? 2 : 1) * channels; ++block)
        bits += Bits(side, first + size_t(block) * (mpeg1 ? 59 : 63), 12);
    return bits;
}

// Every frame's main data lies in bytes the stream has by then: not before the first audio frame, not
// over the previous frame's data, not past its own frame, and main_data_begin in its field's range.
// Returns the first frame that breaks this, or -1.
inline int64_t FirstFrameWithBadReservoir(const QByteArray& file, const mp3inspect::Mp3Layout& layout) {
    uint64_t slotsBefore = 0;
    uint64_t previousEnd = 0;
    for (size_t i = 0; i < layout.audioFrames.size(); ++i) {
        const mp3inspect::FrameHeader& frame = layout.audioFrames[i];
        const uint64_t slot = frame.length - frame.sideInfoStart - frame.sideInfoLength;
        const uint64_t begin = uint64_t(frame.mainDataBegin);
        const uint64_t bytes = (MainDataBits(file, frame) + 7) / 8;
        if (begin > slotsBefore || begin > (frame.version == 1 ? 511u : 255u) ||
            slotsBefore - begin < previousEnd || slotsBefore - begin + bytes > slotsBefore + slot)
            return int64_t(i);
        previousEnd = slotsBefore - begin + bytes;
        slotsBefore += slot;
    }
    return -1;
}

// LAME's tag in the header frame: delay, padding and its two CRCs, read from the file.
struct LameTag {
    uint32_t delay = 0;
    uint32_t padding = 0;
    uint32_t musicLength = 0;
    QByteArray settings; // version, method, lowpass, gains, flags, rates, stereo mode, preset
    bool tagCrcRight = false;
    bool musicCrcRight = false;
};

inline uint16_t LameCrc(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

inline LameTag ReadLameTag(const QByteArray& file, const mp3inspect::Mp3Layout& layout) {
    LameTag tag;
    if (layout.audioFrames.empty())
        return tag;
    size_t audioBytes = 0;
    for (const mp3inspect::FrameHeader& frame : layout.audioFrames)
        audioBytes += frame.length;
    const size_t audioStart = layout.audioFrames.front().offset;
    const size_t start = audioStart - (layout.streamBytes - audioBytes); // the header frame's
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    // The Xing/Info marker after the side information, LAME's tag 120 bytes on.
    const size_t marker = start + 4 + layout.audioFrames.front().sideInfoLength;
    const uint8_t* lame = p + marker + 120;
    tag.delay = uint32_t(lame[21]) << 4 | lame[22] >> 4;
    tag.padding = uint32_t(lame[22] & 0x0F) << 8 | lame[23];
    tag.musicLength = mp3inspect::BigEndian32(file, size_t(lame + 28 - p));
    tag.settings = file.mid(qsizetype(lame - p), 21) + file.mid(qsizetype(lame + 24 - p), 4);
    tag.tagCrcRight =
        LameCrc(p + start, size_t(lame + 34 - (p + start))) == (uint16_t(lame[34]) << 8 | lame[35]);
    tag.musicCrcRight = LameCrc(p + audioStart, audioBytes) == (uint16_t(lame[32]) << 8 | lame[33]);
    return tag;
}

} // namespace chunkedmp3
