#include "settings/format_summary.h"

#include "engine/formats/format_table.h"

QString FormatSummary(const OutputSettings& settings) {
    ConverterSettings checked;
    checked.output = settings;
    ValidateSettings(checked);
    const OutputSettings& s = checked.output;
    // A validated code always has a format; the built-in one stands in should it not.
    const AudioFormatEntry* format = FindAudioFormat(s.outputFormat);
    if (!format)
        format = FindAudioFormat(OutputSettings{}.outputFormat);
    return format->summary(s);
}
