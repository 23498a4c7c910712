#include "settings/view/formats/wma_options_page.h"

#include "engine/formats/wma/wma_format.h"
#include "settings/view/formats/options_page_rows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>

namespace {
// The preset list's drop-down: the presets are longer than the list itself.
constexpr int kPresetDropDownWidth = 360;
} // namespace

// The component encodes at the source's rate and channels, so only the preset row is shown; the other
// rows keep their space.
void WmaOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowOnlyFirstRow(rows);
    rows.frequencyList->view()->setMinimumWidth(kPresetDropDownWidth);
    rows.frequencyLabel->setText(QStringLiteral("Preset:"));
    // The texts stay as they are, so every entry is distinct and a stored profile keeps its meaning;
    // what our encoder really makes of a profile is the entry's tooltip.
    if (m_presets.empty())
        m_presets = DescribedWmaPresets(m_describe);
    for (const WmaPresetEntry& preset : m_presets) {
        rows.frequencyList->addItem(preset.text);
        if (!preset.note.isEmpty())
            rows.frequencyList->setItemData(rows.frequencyList->count() - 1, preset.note, Qt::ToolTipRole);
    }
    SelectIn(rows.frequencyList, output.wmaProfileIndex - kFirstWmaProfile);
}

void WmaOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    TakeFrom(output.wmaProfileIndex, rows.frequencyList, kFirstWmaProfile);
}
