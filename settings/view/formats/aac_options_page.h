// The Options dialog's AAC page: the bit rate, whether the encoder aims at it or at a quality, and
// that quality. AAC keeps the source's rate and channels, so there is no rate or channel choice.
#pragma once

#include "settings/view/formats/format_options_page.h"

class AacOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
    // The encoder aims at the bit rate or at the quality, never both: the other row is greyed out.
    void update(const EncoderRows& rows) const override;
};
