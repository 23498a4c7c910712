// The Options dialog's WAV page: rate, channels and the PCM codec.
#pragma once

#include "settings/view/formats/format_options_page.h"

class WavOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
};
