// What the format pages of the Options dialog share: the rate and channel lists, and putting a stored
// value into a list and back.
#pragma once

#include "settings/view/formats/format_options_page.h"

#include <cstdint>

// Position n is SampleRateTable[n].
QStringList FrequencyTexts();
// Position n is the stored channel value; MP3 adds its two stereo modes.
QStringList ChannelTexts(bool mp3);

// Shows all rows, the note only when asked, and fills the rate list under its own label, as every
// format with a sample rate does.
void ShowRateRows(const EncoderRows& rows, bool note);

// Hides the fourth and fifth rows and enables the lists a page may have disabled (the rate, third
// and fourth side lists); both calls below
// begin with it.
void HideLaterRows(const EncoderRows& rows);

// Shows the first row alone, for the formats that have one choice (or a choice that needs a wide list);
// the other rows keep their space.
void ShowOnlyFirstRow(const EncoderRows& rows);

// Selects `position`, or nothing when the list has no such entry.
void SelectIn(QComboBox* list, int position);
// The list's position plus `offset` into `field`, unless the list has no selection.
void TakeFrom(int32_t& field, const QComboBox* list, int offset = 0);

// The settings of a format that can keep the source's rate and channels: the lists' values and the
// "As Source" switches beside them.
struct KeptShapeFields {
    int32_t& rateIndex;
    int32_t& rateAsSource;
    int32_t& channels;
    int32_t& channelsAsSource;
};
// Fills the channel list (ChannelTexts(false)), selects the stored values and shows the "As Source"
// boxes, checked as stored; a checked box greys its list out, which keeps the value it had.
void FillKeptShapeRows(const EncoderRows& rows, int32_t rateIndex, int32_t rateAsSource, int32_t channels,
                       int32_t channelsAsSource);
void TakeKeptShapeRows(const EncoderRows& rows, const KeptShapeFields& fields);
