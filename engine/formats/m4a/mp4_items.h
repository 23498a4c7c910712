// The MP4 item list's names for the eight tag texts and the encoder text, and the track number's
// "trkn" pair, shared by the M4A tag writer and the properties reader. Exposes TagLib types.
#pragma once

#include "engine/tags/tag_fields.h"

#include <QString>
#include <taglib/mp4item.h>
#include <taglib/tstring.h>

// The item's name ("\251ART", "trkn", ...) as TagLib spells it.
TagLib::String Mp4ItemName(TagField field);
inline constexpr const char* kMp4EncoderItem = "\251too";

// "3" or "3/12" as the track pair; an invalid item for any other text.
TagLib::MP4::Item TrackItem(const QString& text);
// The pair as the list shows a track: "3", "3/12"; empty for no number.
QString TrackText(const TagLib::MP4::Item& item);
