/*
 * Stores all three MP3 choices as list positions, so fill and take need no offsets. The texts must
 * be in a list before SelectIn runs, since it checks the position against the list's count.
 */
#include "settings/view/formats/mp3_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>

namespace {
// Position n is BitrateTable[n].
QStringList BitrateTexts() {
    QStringList texts;
    // Built from the table itself, so the stored value is an index into BitrateTable, not a number
    // of kbits.
    for (const uint32_t kbps : BitrateTable)
        texts << QString::asprintf(" %3u kbits per second", kbps);
    return texts;
}
} // namespace

void Mp3OptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowRateRows(rows, true);
    rows.thirdLabel->setText(QStringLiteral("Bits per Second:"));
    rows.thirdList->addItems(BitrateTexts());
    // The MP3 variant adds positions 3 and 4, Joint Stereo and Dual Channel.
    rows.channelList->addItems(ChannelTexts(true));
    SelectIn(rows.frequencyList, output.mp3RateIndex);
    SelectIn(rows.channelList, output.mp3ChannelMode);
    SelectIn(rows.thirdList, output.mp3BitrateIndex);
}

void Mp3OptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    TakeFrom(output.mp3RateIndex, rows.frequencyList);
    TakeFrom(output.mp3ChannelMode, rows.channelList);
    TakeFrom(output.mp3BitrateIndex, rows.thirdList);
}
