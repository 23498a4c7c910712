/*
 * Writes sine tones and measures them back, both sides taking each channel's pitch from ToneOf, so
 * a change there moves the fixture and its check together.
 */
#include "tests/support/channel_tones.h"

#include "tests/support/signal_analysis.h"
#include "tests/support/wav_fixture.h"

#include <QTest>
#include <cmath>
#include <numbers>

namespace fixture {

double ToneOf(int channel) {
    // Channels 0, 1, 2 and 4 get 500, 750, 1000 and 1500 Hz, far wider apart than the 3 Hz
    // tolerance.
    return channel == 3 ? 60.0 : 500.0 + 250.0 * channel;
}

bool WriteChannelTonesWav(const QString& path, int rate, int channels, int format, int64_t frames) {
    return WriteWav(path, rate, channels, format, frames, [=](int64_t f, int c) {
        return 0.4 * std::sin(2.0 * std::numbers::pi * ToneOf(c) * double(f) / rate);
    });
}

void VerifyChannelTones(const std::vector<int32_t>& samples, int channels, int rate,
                        const std::vector<int>& order) {
    for (int c = 0; c < channels; ++c) {
        const int sourceChannel = order.empty() ? c : order[size_t(c)];
        const double hertz = analysis::ToneFrequency(samples, channels, c, rate);
        // A failed check returns from this function only: the caller runs on, and later channels
        // go unmeasured.
        QVERIFY2(std::abs(hertz - ToneOf(sourceChannel)) < 3.0,
                 qPrintable(QStringLiteral("channel %1: %2 Hz").arg(c).arg(hertz)));
        const double level = analysis::RmsLevel(samples, channels, c);
        // A sine's RMS is its peak over the square root of two, here about 0.283.
        QVERIFY2(std::abs(level - 0.4 / std::sqrt(2.0)) < 0.03,
                 qPrintable(QStringLiteral("channel %1: level %2").arg(c).arg(level)));
    }
}

} // namespace fixture
