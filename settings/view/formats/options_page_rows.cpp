/*
 * Fills, shows and reads back the encoder rows that the Options dialog's format pages share. A
 * page's fill starts with ShowRateRows or ShowOnlyFirstRow, which reset the rows through
 * HideLaterRows, then adds entries and selects the stored ones; its take copies the positions
 * back. Nothing here clears a list, so the caller has to empty them before each fill.
 */
#include "settings/view/formats/options_page_rows.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {
// The rate list's drop-down is wider than the list itself.
constexpr int kDropDownWidth = 256;
} // namespace

QStringList FrequencyTexts() {
    return {QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)"),
            QStringLiteral("   8000 Hertz"),
            QStringLiteral(" 11025 Hertz"),
            QStringLiteral(" 12000 Hertz"),
            QStringLiteral(" 16000 Hertz"),
            QStringLiteral(" 22050 Hertz"),
            QStringLiteral(" 24000 Hertz"),
            QStringLiteral(" 32000 Hertz"),
            QStringLiteral(" 44100 Hertz"),
            QStringLiteral(" 48000 Hertz")};
}

QStringList ChannelTexts(bool mp3) {
    QStringList texts{QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)"),
                      QStringLiteral(" Mono"), QStringLiteral(" Stereo")};
    // Appended last, so positions 0 to 2 mean the same with and without MP3.
    if (mp3)
        texts << QStringLiteral(" Joint Stereo") << QStringLiteral(" Dual Channel");
    return texts;
}

void HideLaterRows(const EncoderRows& rows) {
    for (QWidget* row :
         {static_cast<QWidget*>(rows.fourthLabel), static_cast<QWidget*>(rows.fourthList),
          static_cast<QWidget*>(rows.fourthSideLabel), static_cast<QWidget*>(rows.fourthSideList),
          static_cast<QWidget*>(rows.fifthLabel), static_cast<QWidget*>(rows.fifthList)}) {
        // The later rows may be null here, while ShowRateRows and ShowOnlyFirstRow use theirs
        // unchecked.
        if (row)
            row->setVisible(false);
    }
    // The rate list too: AAC greys it out for its quality mode, and an unchecked "As Source" box does
    // not give it back.
    for (QComboBox* list : {rows.frequencyList, rows.thirdList, rows.fourthSideList}) {
        if (list)
            list->setEnabled(true);
    }
}

void ShowRateRows(const EncoderRows& rows, bool note) {
    HideLaterRows(rows);
    rows.channelLabel->setVisible(true);
    rows.channelList->setVisible(true);
    rows.thirdLabel->setVisible(true);
    rows.thirdList->setVisible(true);
    rows.note->setVisible(note);
    rows.frequencyList->view()->setMinimumWidth(kDropDownWidth);
    rows.frequencyLabel->setText(QStringLiteral("Sampling Frequency:"));
    rows.channelLabel->setText(QStringLiteral("Channel Mode:"));
    // Qt selects entry 0 when items go into an empty list, so a page has to call SelectIn
    // afterwards or Automatic would replace the stored rate.
    rows.frequencyList->addItems(FrequencyTexts());
}

void ShowOnlyFirstRow(const EncoderRows& rows) {
    HideLaterRows(rows);
    rows.channelLabel->setVisible(false);
    rows.channelList->setVisible(false);
    rows.thirdLabel->setVisible(false);
    rows.thirdList->setVisible(false);
    rows.note->setVisible(false);
}

void SelectIn(QComboBox* list, int position) {
    // Fill the list first, as the range comes from its count: with ten entries, 10 gives -1, and
    // TakeFrom then leaves the stored value alone.
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

void TakeFrom(int32_t& field, const QComboBox* list, int offset) {
    // With an offset of 12, position 3 stores 15.
    if (list->currentIndex() >= 0)
        field = list->currentIndex() + offset;
}

void FillKeptShapeRows(const EncoderRows& rows, int32_t rateIndex, int32_t rateAsSource, int32_t channels,
                       int32_t channelsAsSource) {
    rows.channelList->addItems(ChannelTexts(false));
    // Relies on ShowRateRows having filled the rate list.
    SelectIn(rows.frequencyList, rateIndex);
    SelectIn(rows.channelList, channels);
    rows.frequencySource->setVisible(true);
    rows.channelSource->setVisible(true);
    // Checking a box disables its list through the dialog's toggled handler, so this has to follow
    // HideLaterRows, which enables the rate list.
    rows.frequencySource->setChecked(rateAsSource != 0);
    rows.channelSource->setChecked(channelsAsSource != 0);
}

void TakeKeptShapeRows(const EncoderRows& rows, const KeptShapeFields& fields) {
    // A disabled list still has its position, so the choice behind a checked box is stored too.
    TakeFrom(fields.rateIndex, rows.frequencyList);
    TakeFrom(fields.channels, rows.channelList);
    fields.rateAsSource = rows.frequencySource->isChecked() ? 1 : 0;
    fields.channelsAsSource = rows.channelSource->isChecked() ? 1 : 0;
}
