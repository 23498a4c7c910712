// The Options dialog's ALAC page: Apple Lossless has nothing to choose (the output keeps the source's
// rate, channels and depth), so its one row says what the output is.
#pragma once

#include "settings/view/formats/format_options_page.h"

class AlacOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
};
