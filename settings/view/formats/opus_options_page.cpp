/*
 * Shows the stored Opus bit rate and mode and takes the choices back. The rate is kept as each
 * entry's data, because an extra stored rate shifts the positions after it; the mode is simply its
 * list position.
 */
#include "settings/view/formats/opus_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <array>

namespace {
// The usual steps; a rate stored by hand in between is listed too, so that it is kept.
constexpr std::array<int32_t, 16> kBitrates = {6,  8,  12,  16,  24,  32,  48,  64,
                                               80, 96, 112, 128, 160, 192, 224, 256};

QString BitrateText(int32_t kbps) {
    return QString::asprintf(" %3d kbits per second", kbps);
}
} // namespace

void OpusOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    // Starts from one visible row and adds the second, so the third row and the note stay hidden.
    ShowOnlyFirstRow(rows);
    rows.channelLabel->setVisible(true);
    rows.channelList->setVisible(true);
    rows.frequencyLabel->setText(QStringLiteral("Bits per Second:"));
    std::vector<int32_t> bitrates(kBitrates.begin(), kBitrates.end());
    // A stored 20 is inserted between 16 and 24. A stored 300 lies above 256 and is not listed.
    if (std::find(bitrates.begin(), bitrates.end(), output.opusBitrate) == bitrates.end() &&
        output.opusBitrate >= kBitrates.front() && output.opusBitrate <= kBitrates.back())
        bitrates.insert(std::upper_bound(bitrates.begin(), bitrates.end(), output.opusBitrate),
                        output.opusBitrate);
    for (const int32_t kbps : bitrates)
        rows.frequencyList->addItem(BitrateText(kbps), kbps);
    // An unlisted rate gives -1, which leaves the list without a selection.
    rows.frequencyList->setCurrentIndex(rows.frequencyList->findData(output.opusBitrate));

    // Position n is the stored VBR value n.
    rows.channelLabel->setText(QStringLiteral("Bitrate Mode:"));
    rows.channelList->addItems(
        {QStringLiteral(" Constant Bitrate (CBR)"), QStringLiteral(" Variable Bitrate (VBR, Recommended)")});
    SelectIn(rows.channelList, output.opusVbr);
}

void OpusOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    // Without this check, the empty data of a list with no selection would be stored as 0.
    if (rows.frequencyList->currentIndex() >= 0)
        output.opusBitrate = rows.frequencyList->currentData().toInt();
    TakeFrom(output.opusVbr, rows.channelList);
}
