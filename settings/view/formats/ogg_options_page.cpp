/*
 * Shows the Ogg Vorbis settings in the dialog's shared rows and reads them back. Rate and
 * channels, each with its "As Source" choice, go through the shared kept-shape helpers, and only
 * the quality list is handled here. fill and take shift the quality by one in opposite directions,
 * so the two have to change together.
 */
#include "settings/view/formats/ogg_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>

namespace {
// Position n is Vorbis quality n - 1 tenths. The entries with an odd tenth carry a tab after "Quality",
// as they always have.
QStringList QualityTexts() {
    // The twelve entries cover the stored qualities -1 to 10 in order, so none can be dropped or
    // moved without shifting the others.
    return {QStringLiteral(" Quality -0.1;  Estimated Bitrate:    48kbps"),
            QStringLiteral(" Quality  0.0;  Estimated Bitrate:    64kbps"),
            QStringLiteral(" Quality\t  0.1;  Estimated Bitrate:    80kbps"),
            QStringLiteral(" Quality  0.2;  Estimated Bitrate:    96kbps"),
            QStringLiteral(" Quality\t  0.3;  Estimated Bitrate:   112kbps"),
            QStringLiteral(" Quality  0.4;  Estimated Bitrate:   128kbps"),
            QStringLiteral(" Quality\t  0.5;  Estimated Bitrate:   160kbps"),
            QStringLiteral(" Quality  0.6;  Estimated Bitrate:   192kbps"),
            QStringLiteral(" Quality\t  0.7;  Estimated Bitrate:   224kbps"),
            QStringLiteral(" Quality  0.8;  Estimated Bitrate:   256kbps"),
            QStringLiteral(" Quality\t  0.9;  Estimated Bitrate:   350kbps"),
            QStringLiteral(" Quality  1.0;  Estimated Bitrate:   500kbps")};
}
} // namespace

void OggOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowRateRows(rows, true);
    rows.thirdLabel->setText(QStringLiteral("Quality:"));
    rows.thirdList->addItems(QualityTexts());
    FillKeptShapeRows(rows, output.oggRateIndex, output.oggRateAsSource, output.oggChannels,
                      output.oggChannelsAsSource);
    // The lowest quality, -1, has to land on position 0; the default 3 is at position 4, the entry
    // "0.3".
    SelectIn(rows.thirdList, output.oggQuality + 1);
}

void OggOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    TakeKeptShapeRows(
        rows, {output.oggRateIndex, output.oggRateAsSource, output.oggChannels, output.oggChannelsAsSource});
    // Position 0 goes back to -1 and position 11 to 10.
    TakeFrom(output.oggQuality, rows.thirdList, -1);
}
