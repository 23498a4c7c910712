// LoudnessMeter: the loudness of a source as its decoded samples go by (EBU R128 / ITU-R BS.1770), so a
// conversion measures it without reading the file again.
#pragma once

#include "engine/loudness/true_peak.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// libebur128's state, whose type the library declares anonymously.
struct LoudnessState;

// The figures of one track, or of several together (an album).
struct LoudnessFigures {
    double integrated = 0; // LUFS
    double range = 0;      // LU
    double truePeak = 0;   // linear, 1.0 is full scale
    // False for silence, and for a stream too short for a single 400 ms block: no loudness to level.
    bool measured = false;

    double truePeakDb() const;
};

// Fed by the decoder's thread as it hands its samples on (before any change of rate or channels), then
// read once the decoder has ended. Keeps a histogram rather than every block, so its
// size does not grow with the stream's length.
class LoudnessMeter {
public:
    // A meter that could not be set up (a shape the library refuses) measures nothing.
    // With `loudnessApart`, add() measures the true peak only and leaves the loudness to addLoudness(),
    // which another thread may call at the same time, so that reading a file only to measure it uses
    // two cores: the loudness costs about as much as decoding and the true peak together.
    LoudnessMeter(uint32_t channels, uint32_t sampleRate, bool loudnessApart = false);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Full-scale 32-bit samples, interleaved, whole frames (a partial frame, which only the end of a
    // damaged stream leaves, is not measured).
    void add(const int32_t* samples, size_t count);
    void addLoudness(const int32_t* samples, size_t count);
    LoudnessFigures figures() const;

    // The meters of an album together: one integrated loudness and range over all their blocks, the
    // highest true peak.
    static LoudnessFigures together(std::span<const LoudnessMeter* const> meters);

private:
    std::unique_ptr<LoudnessState> m_state; // null when the library refused the shape
    TruePeak m_peak;
    uint32_t m_channels;
    bool m_loudnessApart;
};

// ReplayGain 2.0: the gain that brings the figures to -18 LUFS, in dB.
double ReplayGainOf(const LoudnessFigures& figures);
// The gain that normalising the volume applies, in dB: ReplayGain's, but never more than keeps the true
// peak at or under -1 dBTP, so a quiet track with loud peaks is raised only that far and never clipped.
double NormalizingGainOf(const LoudnessFigures& figures);
