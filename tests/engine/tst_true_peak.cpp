// The true-peak filter gives libebur128's own figure: the same interpolator, computed a block at a time.
#include "engine/loudness/true_peak.h"

#include <QTest>
#include <cmath>
#include <ebur128.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Full-scale 32-bit stereo: a sine whose samples miss its crests (a quarter of the rate, 45 degrees
// off), or a noise.
std::vector<int32_t> Signal(const QString& kind, uint32_t rate, double level) {
    std::vector<int32_t> samples(size_t(rate) * 2 * 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
        const double value = kind == QStringLiteral("sine")
                                 ? std::sin(2 * std::numbers::pi * double(frame) / 4 + std::numbers::pi / 4)
                                 : noise(random);
        samples[frame * 2] = int32_t(std::lround(value * level * 2147483647.0));
        samples[frame * 2 + 1] = int32_t(std::lround(value * level * 0.5 * 2147483647.0));
    }
    return samples;
}

double LibraryTruePeak(const std::vector<int32_t>& samples, uint32_t rate) {
    ebur128_state* state = ebur128_init(2, rate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_int(state, samples.data(), samples.size() / 2);
    double highest = 0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double peak = 0;
        ebur128_true_peak(state, channel, &peak);
        highest = std::max(highest, peak);
    }
    ebur128_destroy(&state);
    return highest;
}

} // namespace

class TestTruePeak : public QObject {
    Q_OBJECT

private slots:
    void agreesWithTheLibrary_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<uint32_t>("rate"); // 4 times oversampled, twice, and not at all
        QTest::newRow("crests between samples, 44.1 kHz") << QStringLiteral("sine") << 44100u;
        QTest::newRow("noise, 48 kHz") << QStringLiteral("noise") << 48000u;
        QTest::newRow("crests between samples, 96 kHz") << QStringLiteral("sine") << 96000u;
        QTest::newRow("noise, 192 kHz") << QStringLiteral("noise") << 192000u;
    }
    // Fed in uneven pieces, so the filter's history carries across the calls.
    void agreesWithTheLibrary() {
        QFETCH(QString, kind);
        QFETCH(uint32_t, rate);
        const std::vector<int32_t> samples = Signal(kind, rate, 0.5);
        TruePeak peak(2, rate);
        for (size_t frame = 0, piece = 1; frame < samples.size() / 2; piece = piece * 3 % 9001 + 1) {
            const size_t frames = std::min(piece, samples.size() / 2 - frame);
            peak.add(samples.data() + frame * 2, frames);
            frame += frames;
        }
        const double ours = 20 * std::log10(peak.peak());
        const double library = 20 * std::log10(LibraryTruePeak(samples, rate));
        QVERIFY2(std::abs(ours - library) < 0.001,
                 qPrintable(QStringLiteral("%1 against %2").arg(ours).arg(library)));
        if (kind == QStringLiteral("sine") && rate < 192000)
            QVERIFY(ours > 20 * std::log10(0.5 * std::sqrt(0.5)) + 1); // above the samples' own peak
    }
};

QTEST_GUILESS_MAIN(TestTruePeak)
#include "tst_true_peak.moc"
