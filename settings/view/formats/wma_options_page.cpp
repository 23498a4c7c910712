#include "settings/view/formats/wma_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

namespace {
// The preset list's drop-down: the presets are longer than the list itself.
constexpr int kPresetDropDownWidth = 360;
// The lowest profile number; the preset list's position 0.
constexpr int32_t kFirstProfile = 12;
} // namespace

// The component encodes at the source's rate and channels, so only the preset row is shown; the other
// rows keep their space.
void WmaOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowOnlyFirstRow(rows);
    rows.frequencyList->view()->setMinimumWidth(kPresetDropDownWidth);
    rows.frequencyLabel->setText(QStringLiteral("Preset:"));
    // The texts stay as they are, so every entry is distinct and a stored profile keeps its meaning;
    // what our encoder really makes of a profile is the entry's tooltip.
    for (const WmaPresetEntry& preset : m_presets ? m_presets() : std::vector<WmaPresetEntry>()) {
        rows.frequencyList->addItem(preset.text);
        if (!preset.note.isEmpty())
            rows.frequencyList->setItemData(rows.frequencyList->count() - 1, preset.note, Qt::ToolTipRole);
    }
    SelectIn(rows.frequencyList, output.wmaProfileIndex - kFirstProfile);
}

void WmaOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    TakeFrom(output.wmaProfileIndex, rows.frequencyList, kFirstProfile);
}
