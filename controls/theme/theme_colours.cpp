#include "controls/theme/theme_colours.h"

#include <algorithm>
#include <cmath>

namespace theme {
namespace {

constexpr double kReadableContrast = 4.5;

// The light rows are the program's own since its first version; the dark ones keep their steps of
// shade (odd rows a little lighter, the sort column lighter still) and a muted version of the tint.
constexpr RowColours kLightRows{0xFFFFFF, 0xF3F5FC, 0xF7F8FD, 0xEBEEFA, 0xFFE1F1, 0x000000};
constexpr RowColours kDarkRows{0x232629, 0x2A2E33, 0x282C30, 0x30353A, 0x4F2632, 0xEFF0F1};

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    return 0.2126 * Channel(colour.red()) + 0.7152 * Channel(colour.green()) +
           0.0722 * Channel(colour.blue());
}

} // namespace

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background) {
    if (ContrastRatio(text, background) >= kReadableContrast)
        return text;
    // Mixed a step at a time towards white (or black), which keeps the hue: a warning stays red.
    const QColor end = Luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor mixed = text;
    for (int step = 1; step <= 20 && ContrastRatio(mixed, background) < kReadableContrast; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(float(text.redF() + (end.redF() - text.redF()) * t),
                                 float(text.greenF() + (end.greenF() - text.greenF()) * t),
                                 float(text.blueF() + (end.blueF() - text.blueF()) * t));
    }
    return mixed;
}

const RowColours& RowColoursFor(const QPalette& palette) {
    return IsDarkPalette(palette) ? kDarkRows : kLightRows;
}

} // namespace theme
