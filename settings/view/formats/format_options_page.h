// FormatOptionsPage: what the Options dialog shows and takes over for one output format. The dialog
// owns one set of encoder rows (so it keeps its size as the format changes); the selected format's page
// fills them from the stored settings and reads the choices back on OK.
#pragma once

#include "engine/output_settings.h"

#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;

// The dialog's encoder rows: a rate-or-preset row, a channel row, a third row whose meaning depends
// on the format, and a note under them.
struct EncoderRows {
    QLabel* frequencyLabel = nullptr;
    QComboBox* frequencyList = nullptr;
    QLabel* channelLabel = nullptr;
    QComboBox* channelList = nullptr;
    QLabel* thirdLabel = nullptr;
    QComboBox* thirdList = nullptr;
    QLabel* note = nullptr;
};

// What a page may ask of its dialog.
// One entry of the WMA preset list: its fixed text, and a note for its tooltip where our encoder's
// profile makes something other than the text says (empty otherwise).
struct WmaPresetEntry {
    QString text;
    QString note;
};

struct OptionsPageContext {
    // The WMA presets, profile 12 first; described once by the dialog.
    std::function<std::vector<WmaPresetEntry>()> wmaPresets;
};

class FormatOptionsPage {
public:
    virtual ~FormatOptionsPage() = default;
    // Shows the format's stored settings in the rows, which the dialog has emptied.
    virtual void fill(const EncoderRows& rows, const OutputSettings& output) const = 0;
    // Takes the rows' choices over; a list without a selection leaves its setting alone.
    virtual void take(const EncoderRows& rows, OutputSettings& output) const = 0;
};
