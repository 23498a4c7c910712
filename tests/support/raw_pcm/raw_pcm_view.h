// The window's side of the tests' own raw PCM format: its format menu command, image and Options page.
#pragma once

#include "settings/view/formats/format_views.h"

inline constexpr int kRawPcmCommand = 32990;

extern const FormatView kRawPcmView;
