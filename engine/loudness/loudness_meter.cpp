/*
 * Measures samples along two paths: TruePeak finds the peak, libebur128 the integrated loudness
 * and range. figures() is together() over a single meter, so a track and an album get their
 * numbers from the same code. The two gain functions then turn those numbers into dB.
 */
#include "engine/loudness/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <vector>

// Owns the library's state; a copy would destroy it twice, so copying is deleted.
struct LoudnessState {
    explicit LoudnessState(ebur128_state* state) : library(state) {}
    LoudnessState(const LoudnessState&) = delete;
    ebur128_state* library;
    LoudnessState& operator=(const LoudnessState&) = delete;
    ~LoudnessState() { ebur128_destroy(&library); }
};

namespace {

// The true peak is measured by TruePeak, several times faster than the library's own.
constexpr int kMode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_HISTOGRAM;
constexpr double kReplayGainReference = -18.0;

} // namespace

double LoudnessFigures::truePeakDb() const {
    // Silence gives minus infinity, which lifts the peak limit in NormalizingGainOf. A peak of 0.5
    // gives about -6.02 dB.
    return truePeak > 0 ? 20.0 * std::log10(truePeak) : -HUGE_VAL;
}

LoudnessMeter::LoudnessMeter(uint32_t channels, uint32_t sampleRate, bool loudnessApart)
    : m_peak(channels, sampleRate), m_channels(channels), m_loudnessApart(loudnessApart) {
    // With no state, add() and addLoudness() return before using m_channels, so zero channels
    // never divides.
    if (channels == 0 || sampleRate == 0)
        return;
    if (ebur128_state* library = ebur128_init(channels, sampleRate, kMode))
        m_state = std::make_unique<LoudnessState>(library);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const int32_t* samples, size_t count) {
    // count is in samples, not frames: 5 stereo samples make 2 frames and the fifth is dropped.
    if (!m_state || count / m_channels == 0)
        return;
    m_peak.add(samples, count / m_channels);
    if (!m_loudnessApart)
        ebur128_add_frames_int(m_state->library, samples, count / m_channels);
}

void LoudnessMeter::addLoudness(const int32_t* samples, size_t count) {
    if (m_state && count / m_channels > 0)
        ebur128_add_frames_int(m_state->library, samples, count / m_channels);
}

LoudnessFigures LoudnessMeter::figures() const {
    const LoudnessMeter* const self[] = {this};
    return together(self);
}

LoudnessFigures LoudnessMeter::together(std::span<const LoudnessMeter* const> meters) {
    LoudnessFigures figures;
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        // One meter without a state leaves the whole group unmeasured, though truePeak may already
        // hold an earlier meter's peak.
        if (!meter->m_state)
            return figures;
        states.push_back(meter->m_state->library);
        figures.truePeak = std::max(figures.truePeak, meter->m_peak.peak());
    }
    if (states.empty() ||
        ebur128_loudness_global_multiple(states.data(), states.size(), &figures.integrated) !=
            EBUR128_SUCCESS ||
        ebur128_loudness_range_multiple(states.data(), states.size(), &figures.range) != EBUR128_SUCCESS)
        return figures;
    // The library reports silence as success with minus infinity, so the value itself must be
    // checked.
    figures.measured = std::isfinite(figures.integrated);
    return figures;
}

double ReplayGainOf(const LoudnessFigures& figures) {
    return kReplayGainReference - figures.integrated;
}

double NormalizingGainOf(const LoudnessFigures& figures) {
    constexpr double kPeakCeiling = -1.0; // dBTP: room for a lossy encoder's overshoot and a player's
    // At -30 LUFS with a -6 dB peak, ReplayGain asks for 12 dB but the ceiling allows 5, so 5 is
    // applied.
    return std::min(ReplayGainOf(figures), kPeakCeiling - figures.truePeakDb());
}
