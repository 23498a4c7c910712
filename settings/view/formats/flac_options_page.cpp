/*
 * Maps the stored compression level straight to a list position and back, so the order in which
 * the level texts are built is the meaning of the setting.
 */
#include "settings/view/formats/flac_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>

namespace {
// Position n is libFLAC's compression level n.
QStringList LevelTexts() {
    QStringList texts;
    for (int level = 0; level <= 8; ++level) {
        QString text = QStringLiteral(" Level %1").arg(level);
        if (level == 0)
            text += QStringLiteral(" (Fastest)");
        else if (level == 5)
            text += QStringLiteral(" (Default)");
        else if (level == 8)
            text += QStringLiteral(" (Smallest)");
        texts << text;
    }
    return texts;
}
} // namespace

void FlacOptionsPage::fill(const EncoderRows& rows, const OutputSettings& output) const {
    ShowOnlyFirstRow(rows);
    rows.frequencyLabel->setText(QStringLiteral("Compression Level:"));
    rows.frequencyList->addItems(LevelTexts());
    // A stored level outside 0 to 8 selects nothing, and TakeFrom then keeps it until the user
    // picks a level.
    SelectIn(rows.frequencyList, output.flacCompression);
}

void FlacOptionsPage::take(const EncoderRows& rows, OutputSettings& output) const {
    TakeFrom(output.flacCompression, rows.frequencyList);
}
