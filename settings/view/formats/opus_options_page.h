// The Options dialog's Opus page: the bit rate and whether it may vary. Opus codes at 48 kHz and
// keeps the source's channels, so there is no rate or channel choice. Both rows stay usable in both
// modes: without VBR the bit rate is the constant one, with VBR the one the encoder aims at on average.
#pragma once

#include "settings/view/formats/format_options_page.h"

class OpusOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
};
