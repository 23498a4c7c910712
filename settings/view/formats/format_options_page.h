// FormatOptionsPage: what the Options dialog shows and takes over for one output format. The dialog
// owns one set of encoder rows (so it keeps its size as the format changes); the selected format's page
// fills them from the stored settings and reads the choices back on OK.
#pragma once

#include "engine/output_settings.h"

#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

// The dialog's encoder rows: a rate-or-preset row, a channel row, a third row whose meaning depends
// on the format, a note under them, then two rows that only some formats use: a fourth with a short
// list and a second short list beside it, and a fifth.
struct EncoderRows {
    QLabel* frequencyLabel = nullptr;
    QComboBox* frequencyList = nullptr;
    QLabel* channelLabel = nullptr;
    QComboBox* channelList = nullptr;
    QLabel* thirdLabel = nullptr;
    QComboBox* thirdList = nullptr;
    QLabel* note = nullptr;
    // "As Source" beside the rate and channel lists, for the formats that can keep the source's; hidden
    // for the others.
    QCheckBox* frequencySource = nullptr;
    QCheckBox* channelSource = nullptr;
    QLabel* fourthLabel = nullptr;
    QComboBox* fourthList = nullptr;
    QLabel* fourthSideLabel = nullptr;
    QComboBox* fourthSideList = nullptr;
    QLabel* fifthLabel = nullptr;
    QComboBox* fifthList = nullptr;
};

// What a page may ask of its dialog.
struct OptionsPageContext {
    // What the encoder itself says a setting's value makes, for a page whose list texts are fixed (the
    // writing WMA instance describes a profile); may be empty. Call it only while no batch runs.
    std::function<QString(int32_t value)> describeValue;
};

class FormatOptionsPage {
public:
    virtual ~FormatOptionsPage() = default;
    // Shows the format's stored settings in the rows, which the dialog has emptied.
    virtual void fill(const EncoderRows& rows, const OutputSettings& output) const = 0;
    // Takes the rows' choices over; a list without a selection leaves its setting alone.
    virtual void take(const EncoderRows& rows, OutputSettings& output) const = 0;
    // After the user picked another entry in one of the rows: a page whose rows depend on each other
    // (a bit rate that only a constant bit rate uses) enables what applies.
    virtual void update(const EncoderRows& rows) const { (void)rows; }
};
