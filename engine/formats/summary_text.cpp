/*
 * Words the channel piece and looks up the rate piece of the status lines; the rate index goes
 * unchecked.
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
