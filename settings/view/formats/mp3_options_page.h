// The Options dialog's MP3 page: rate, channel mode and constant bit rate.
#pragma once

#include "settings/view/formats/format_options_page.h"

class Mp3OptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
};
