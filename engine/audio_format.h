// The four audio formats by their numeric codes, their output extensions and the tag-kind bits.
#pragma once

#include <QString>
#include <cstdint>

namespace AudioFormat {
// Codes shared by file-list entries (sources) and the output settings (outputs).
enum : int32_t { Wav = 1, Mp3 = 2, Wma = 3, Ogg = 4 };

bool isKnown(int32_t code);
// The format's output extension ("wav", "mp3", "wma", "ogg"); empty for any other code.
QString OutputExtension(int32_t code);
} // namespace AudioFormat

// One byte of bits recording which tag kinds a file carries.
using TagType = uint8_t;
namespace TagKind {
enum : TagType { Id3v1 = 0x01, Id3v2 = 0x02, Ape = 0x04, Asf = 0x08, VorbisComment = 0x10 };
}
