/*
 * Shows a single fixed entry and reads nothing back, because that entry stands for no stored
 * setting and the output settings must stay untouched.
 */
#include "settings/view/formats/alac_options_page.h"

#include "settings/view/formats/options_page_rows.h"

#include <QComboBox>
#include <QLabel>

void AlacOptionsPage::fill(const EncoderRows& rows, const OutputSettings&) const {
    ShowOnlyFirstRow(rows);
    rows.frequencyLabel->setText(QStringLiteral("Encoding:"));
    rows.frequencyList->addItem(QStringLiteral(" Lossless (Apple Lossless)"));
    rows.frequencyList->setCurrentIndex(0);
}

void AlacOptionsPage::take(const EncoderRows&, OutputSettings&) const {}
