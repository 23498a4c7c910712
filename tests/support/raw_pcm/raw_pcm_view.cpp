/*
 * Gives the raw PCM format its place in the window: a view entry ties the format code to its menu
 * command, image and text, and to a function that makes the Options page. The page shows one row
 * with a fixed entry and writes nothing back to the settings.
 */
#include "tests/support/raw_pcm/raw_pcm_view.h"

#include "settings/view/formats/options_page_rows.h"
#include "tests/support/raw_pcm/raw_pcm_format.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Nothing to choose: the one row says what the output is.
class RawPcmOptionsPage : public FormatOptionsPage {
public:
    void fill(const EncoderRows& rows, const OutputSettings&) const override {
        ShowOnlyFirstRow(rows);
        rows.frequencyLabel->setText(QStringLiteral("Encoding:"));
        rows.frequencyList->addItem(QStringLiteral(" 32 bit PCM, 44100 Hz, Stereo"));
        rows.frequencyList->setCurrentIndex(0);
    }
    void take(const EncoderRows&, OutputSettings&) const override {}
};

std::unique_ptr<FormatOptionsPage> CreatePage(const OptionsPageContext&) {
    return std::make_unique<RawPcmOptionsPage>();
}

} // namespace

const FormatView kRawPcmView = {kRawPcmCode, kRawPcmCommand, "format-wav", " S32    (Raw 32 bit PCM)",
                                CreatePage};
