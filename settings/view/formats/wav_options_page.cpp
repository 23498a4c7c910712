/*
 * Connects the WAV settings to the shared rows, with rate and channels going through the
 * kept-shape helpers and the codec through the third list.
 */
#include "settings/view/formats/wav_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>

namespace {
// Position n is wavSubFormat n, a WavCodec.
QStringList CodecTexts() {
    return {QStringLiteral(" Unsigned 8 bit PCM"), QStringLiteral(" Signed 16 bit PCM"),
            QStringLiteral(" Signed 24 bit PCM"), QStringLiteral(" 32 bit Float PCM")};
}
} // namespace

void WavOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowRateRows(rows, false);
    rows.thirdLabel->setText(QStringLiteral("Codec:"));
    rows.thirdList->addItems(CodecTexts());
    // Needs the rate list that ShowRateRows filled above.
    FillKeptShapeRows(rows, output.wavRateIndex, output.wavRateAsSource, output.wavChannels,
                      output.wavChannelsAsSource);
    SelectIn(rows.thirdList, output.wavSubFormat);
}

void WavOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    // The order has to match KeptShapeFields: all four are int32_t references, so swapped ones
    // would still compile.
    TakeKeptShapeRows(
        rows, {output.wavRateIndex, output.wavRateAsSource, output.wavChannels, output.wavChannelsAsSource});
    TakeFrom(output.wavSubFormat, rows.thirdList);
}
