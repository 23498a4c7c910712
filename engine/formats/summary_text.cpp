/*
 * Builds the pieces of a format line, each with its own leading space and closing semicolon so
 * that callers can simply join them; an as-source flag other than 0 wins over the stored value.
 */
#include "engine/formats/summary_text.h"

#include "engine/output_settings.h"

QString SummaryChannelText(int32_t channels) {
    switch (channels) {
    case 1:
        return QStringLiteral(" Mono;");
    case 2:
        return QStringLiteral(" Stereo;");
    default:
        return QStringLiteral(" Automatic Channel;");
    }
}

int SummaryRate(int32_t index) {
    return int(SampleRateTable[size_t(index)]);
}

QString SummaryRateText(int32_t index, int32_t asSource) {
    if (asSource != 0)
        return QStringLiteral(" Frequency As Source;");
    // Index 0 never reaches the table. The rate is padded to five places, so 8000 shows with two
    // spaces before it and 44100 with one.
    return index != 0 ? QString::asprintf(" %5d Hz;", SummaryRate(index))
                      : QStringLiteral(" Automatic Frequency;");
}

QString SummaryKeptChannelText(int32_t channels, int32_t asSource) {
    return asSource != 0 ? QStringLiteral(" Channels As Source;") : SummaryChannelText(channels);
}
