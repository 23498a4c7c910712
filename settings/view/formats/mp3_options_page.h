// The Options dialog's MP3 page: rate, channel mode, constant bit rate, the bit rate mode with LAME's VBR
// quality, and the ID3v2 tag version.
#pragma once

#include "settings/view/formats/format_options_page.h"

class Mp3OptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
    void update(const EncoderRows& rows) const override;
};
