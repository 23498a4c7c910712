/*
 * Shows the MP3 settings in the dialog's shared rows, including the fourth and fifth, and reads
 * them back. Rate, channel mode, bit rate, bit rate mode and VBR quality are stored as list
 * positions, so reordering a list would change what a saved setting means; the tag version is
 * converted. update enables either the bit rate or the VBR quality, from the mode list.
 */
#include "settings/view/formats/mp3_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>

namespace {
// Position n is BitrateTable[n].
QStringList BitrateTexts() {
    QStringList texts;
    for (const uint32_t kbps : BitrateTable)
        texts << QString::asprintf(" %3u kbits per second", kbps);
    return texts;
}

// Position n is V n.
QStringList QualityTexts() {
    QStringList texts;
    for (int quality = 0; quality <= 9; ++quality) {
        QString text = QStringLiteral(" V%1").arg(quality);
        if (quality == 0)
            text += QStringLiteral(" (Best)");
        else if (quality == 2)
            text += QStringLiteral(" (Default)");
        else if (quality == 9)
            text += QStringLiteral(" (Smallest)");
        texts << text;
    }
    return texts;
}

// Position 0 is ID3v2.4 (stored 4), position 1 ID3v2.3 (stored 3).
constexpr int32_t kNewestId3Version = 4;
} // namespace

void Mp3OptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowRateRows(rows, true);
    rows.thirdLabel->setText(QStringLiteral("Bits per Second:"));
    rows.thirdList->addItems(BitrateTexts());
    rows.channelList->addItems(ChannelTexts(true));
    SelectIn(rows.frequencyList, output.mp3RateIndex);
    SelectIn(rows.channelList, output.mp3ChannelMode);
    SelectIn(rows.thirdList, output.mp3BitrateIndex);

    // The casts give the braced list one element type; labels and lists mixed would not compile in
    // this loop.
    for (QWidget* row :
         {static_cast<QWidget*>(rows.fourthLabel), static_cast<QWidget*>(rows.fourthList),
          static_cast<QWidget*>(rows.fourthSideLabel), static_cast<QWidget*>(rows.fourthSideList),
          static_cast<QWidget*>(rows.fifthLabel), static_cast<QWidget*>(rows.fifthList)})
        row->setVisible(true);
    // Position n is the stored VBR value n.
    rows.fourthLabel->setText(QStringLiteral("Bitrate Mode:"));
    rows.fourthList->addItems({QStringLiteral(" CBR"), QStringLiteral(" VBR")});
    SelectIn(rows.fourthList, output.mp3Vbr);
    rows.fourthSideLabel->setText(QStringLiteral("VBR Quality:"));
    rows.fourthSideList->addItems(QualityTexts());
    SelectIn(rows.fourthSideList, output.mp3VbrQuality);
    rows.fifthLabel->setText(QStringLiteral("ID3 Tag:"));
    rows.fifthList->addItems({QStringLiteral(" ID3v2.4"), QStringLiteral(" ID3v2.3")});
    // The newest version comes first, so the position is the distance from 4: version 4 gives 0,
    // version 3 gives 1.
    SelectIn(rows.fifthList, kNewestId3Version - output.mp3Id3Version);
}

// Greying a list keeps its selection, and take reads both lists whatever the mode, so the choice
// for the other mode is not lost.
void Mp3OptionsPage::update(const EncoderRows& rows) const {
    const bool vbr = rows.fourthList->currentIndex() == 1;
    rows.thirdList->setEnabled(!vbr);
    rows.fourthSideList->setEnabled(vbr);
}

void Mp3OptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    TakeFrom(output.mp3RateIndex, rows.frequencyList);
    TakeFrom(output.mp3ChannelMode, rows.channelList);
    TakeFrom(output.mp3BitrateIndex, rows.thirdList);
    TakeFrom(output.mp3Vbr, rows.fourthList);
    TakeFrom(output.mp3VbrQuality, rows.fourthSideList);
    // The same subtraction turns the position back: 1 gives version 3. Without the check, a list
    // with no selection would store 5.
    if (rows.fifthList->currentIndex() >= 0)
        output.mp3Id3Version = kNewestId3Version - rows.fifthList->currentIndex();
}
