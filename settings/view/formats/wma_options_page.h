// The Options dialog's WMA page: one of the component's encoding profiles.
#pragma once

#include "settings/view/formats/format_options_page.h"

class WmaOptionsPage : public FormatOptionsPage {
public:
    explicit WmaOptionsPage(std::function<std::vector<WmaPresetEntry>()> presets)
        : m_presets(std::move(presets)) {}

    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;

private:
    std::function<std::vector<WmaPresetEntry>()> m_presets;
};
