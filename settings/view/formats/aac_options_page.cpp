/*
 * Shows the AAC settings in the dialog's shared rows and reads them back. The first row holds bit
 * rates as item data, while the mode and quality rows work by position, so their entries must stay
 * in order. fill does not call update itself; which of the two rows is enabled is decided there,
 * from the mode list alone.
 */
#include "settings/view/formats/aac_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <array>

namespace {
// The usual steps; a rate stored by hand in between is listed too, so that it is kept.
constexpr std::array<int32_t, 12> kBitrates = {32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

QString BitrateText(int32_t kbps) {
    return QString::asprintf(" %3d kbits per second", kbps);
}

// Position n is quality n + 1.
QStringList QualityTexts() {
    QStringList texts;
    for (int quality = 1; quality <= 5; ++quality) {
        QString text = QStringLiteral(" Quality %1").arg(quality);
        if (quality == 1)
            text += QStringLiteral(" (Smallest)");
        else if (quality == 3)
            text += QStringLiteral(" (Default)");
        else if (quality == 5)
            text += QStringLiteral(" (Best)");
        texts << text;
    }
    return texts;
}
} // namespace

void AacOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowOnlyFirstRow(rows);
    rows.channelLabel->setVisible(true);
    rows.channelList->setVisible(true);
    rows.thirdLabel->setVisible(true);
    rows.thirdList->setVisible(true);
    rows.frequencyLabel->setText(QStringLiteral("Bits per Second:"));
    // A copy, so that a stored rate can join the usual ones: 100 goes before 112, the first larger
    // entry, which keeps the list sorted. Rates below 32 or above 320 are not added.
    std::vector<int32_t> bitrates(kBitrates.begin(), kBitrates.end());
    if (std::find(bitrates.begin(), bitrates.end(), output.aacBitrate) == bitrates.end() &&
        output.aacBitrate >= kBitrates.front() && output.aacBitrate <= kBitrates.back())
        bitrates.insert(std::upper_bound(bitrates.begin(), bitrates.end(), output.aacBitrate),
                        output.aacBitrate);
    for (const int32_t kbps : bitrates)
        rows.frequencyList->addItem(BitrateText(kbps), kbps);
    // A rate that was not added gives -1 and no selection, and take then keeps the stored value.
    rows.frequencyList->setCurrentIndex(rows.frequencyList->findData(output.aacBitrate));

    // Position n is the stored VBR value n.
    rows.channelLabel->setText(QStringLiteral("Bitrate Mode:"));
    rows.channelList->addItems(
        {QStringLiteral(" Constant Bitrate (CBR)"), QStringLiteral(" Variable Bitrate (VBR)")});
    SelectIn(rows.channelList, output.aacVbr);

    rows.thirdLabel->setText(QStringLiteral("Quality:"));
    rows.thirdList->addItems(QualityTexts());
    // Qualities start at 1 and positions at 0, so the default 3 is at position 2.
    SelectIn(rows.thirdList, output.aacQuality - 1);
}

// No selection counts as constant bit rate.
void AacOptionsPage::update(const EncoderRows& rows) const {
    const bool vbr = rows.channelList->currentIndex() == 1;
    rows.frequencyList->setEnabled(!vbr);
    rows.thirdList->setEnabled(vbr);
}

void AacOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    // Reads the data because an added rate shifts the positions: with 100 listed, 112 moves from
    // position 5 to 6.
    if (rows.frequencyList->currentIndex() >= 0)
        output.aacBitrate = rows.frequencyList->currentData().toInt();
    TakeFrom(output.aacVbr, rows.channelList);
    // The 1 undoes the subtraction in fill.
    TakeFrom(output.aacQuality, rows.thirdList, 1);
}
