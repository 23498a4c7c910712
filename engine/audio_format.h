// The audio formats by their numeric codes, their output extensions and the tag-kind bits.
#pragma once

#include <QString>
#include <cstdint>

namespace AudioFormat {
// Codes shared by file-list entries (sources) and the output settings (outputs).
// The first four are stored in Config.ini files of every version and never change; later formats
// take the codes after them. AAC and ALAC outputs are both ".m4a"; a ".m4a" source is Aac, whichever
// of the two codecs it holds.
// Other is the read-only entry of every audio file that only FFmpeg reads; it is never an output.
enum : int32_t { Wav = 1, Mp3 = 2, Wma = 3, Ogg = 4, Flac = 5, Opus = 6, Aac = 7, Alac = 8, Other = 9 };
// The output format of settings that name none (a new Config.ini).
inline constexpr int32_t DefaultOutput = Mp3;

bool isKnown(int32_t code);
// The format's output extension ("wav", "mp3", "wma", "ogg"); empty for any other code and for a format
// that only reads.
QString OutputExtension(int32_t code);
} // namespace AudioFormat

// One byte of bits recording which tag kinds a file carries.
using TagType = uint8_t;
namespace TagKind {
// FLAC and Opus files carry Vorbis comments too; Mp4 is the item list of an ".m4a" file.
enum : TagType { Id3v1 = 0x01, Id3v2 = 0x02, Ape = 0x04, Asf = 0x08, VorbisComment = 0x10, Mp4 = 0x20 };
} // namespace TagKind
