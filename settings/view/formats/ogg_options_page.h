// The Options dialog's Ogg Vorbis page: rate, channels and Vorbis quality.
#pragma once

#include "settings/view/formats/format_options_page.h"

class OggOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
};
