// The Options dialog's WMA page: one of the component's encoding profiles.
#pragma once

#include "settings/view/formats/format_options_page.h"
#include "settings/view/formats/wma_presets.h"

#include <vector>

class WmaOptionsPage : public FormatOptionsPage {
public:
    explicit WmaOptionsPage(std::function<QString(int32_t profile)> describe)
        : m_describe(std::move(describe)) {}

    void fill(const EncoderRows& rows, const OutputSettings& output) const override;
    void take(const EncoderRows& rows, OutputSettings& output) const override;

private:
    std::function<QString(int32_t profile)> m_describe;
    // Described once, when first shown: describing selects each profile on the writer.
    mutable std::vector<WmaPresetEntry> m_presets;
};
