// The window's side of the format table, keyed by the same AudioFormat codes: what a format needs
// widgets for (the format menu's command and icon, the Options dialog's list entry and page). Listed in
// the order the format menu and the Options dialog show the formats: the first four by name, as they
// have always been, then the formats added since, by name. A format that only reads (the other audio)
// has no view: it is in no menu and has no page.
#pragma once

#include "settings/view/formats/format_options_page.h"

#include <cstdint>
#include <memory>
#include <span>

struct FormatView {
    int32_t code;
    int commandId;        // the format menu's command for the format
    const char* icon;     // the name of the toolbar's format image in the program's icons
    const char* listText; // the Options dialog's format list entry
    std::unique_ptr<FormatOptionsPage> (*createPage)(const OptionsPageContext& context);
};

std::span<const FormatView> FormatViews();
// Adds the view of a format registered with RegisterAudioFormat, after the table's; only at start-up,
// before anything reads the views, as the format table's registration.
void RegisterFormatView(const FormatView& view);
// Null for a code that no format has.
const FormatView* FindFormatView(int32_t code);
// The Add File(s) dialog's filters, "Audio Files (*.mp3 ... *.cue);;Mp3 File ( *.mp3);;...": the
// formats in the order above, each with its own filter as it has always read, then the formats that
// only read, then cue sheets (an album image's tracks).
QString FileDialogFilters();
// Describes a format's numbered presets as the running engine's resources do (WMA's writing instance
// its profiles), for the Options dialog while no batch runs.
std::function<QString(int32_t value)> EngineValueDescriber();
// The resource path of a format's image, e.g. ":/icons/format-mp3.svg".
QString FormatIconPath(const FormatView& view);
