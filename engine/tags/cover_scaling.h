// Covers for devices: an embedded cover larger than a limit on either side is scaled down to fit, its
// aspect kept, and stored as a JPEG of quality 90; one within the limit is kept byte for byte. FFmpeg
// (loaded when first needed, as the M4A stages load it, and its libswscale beside it) decodes any image
// kind a tag holds and scales it; libjpeg writes the JPEG, so "quality 90" is libjpeg's own scale. No
// part of it needs a GUI toolkit, so it runs on an encoder thread of the QtCore-only engine.
#pragma once

#include "engine/tags/cover_picture.h"

// The width and height of the picture's image, decoded; none when the bytes do not decode (or FFmpeg
// cannot be loaded).
struct CoverSize {
    int width = 0;
    int height = 0;
};
std::optional<CoverSize> DecodedCoverSize(const QByteArray& data);

// The cover as it fits within `maxSide` pixels (0: no limit). A cover within the limit, or one whose
// image cannot be decoded or scaled, comes back as it was.
CoverPicture FittedCover(CoverPicture cover, int maxSide);
