// The Options dialog's FLAC page: the compression level. FLAC keeps the source's rate, channels and
// sample depth, so there is nothing else to choose.
#pragma once

#include "settings/view/formats/format_options_page.h"

class FlacOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;
};
