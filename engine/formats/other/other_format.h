// The other audio: one read-only entry of the format table for every file that only FFmpeg reads (APE,
// WavPack, AIFF, DSD, TAK, Musepack, TTA, WMA Lossless, AC-3, DTS, Matroska and WebM audio, the audio
// of MP4, MOV, AVI and other videos, CAF, AU, W64 and RF64), its decoder, properties reader and the
// readers of its tags and covers. None of these is an output format.
#pragma once

#include "engine/formats/format_table.h"
#include "engine/formats/other/other_input.h"

extern const AudioFormatEntry kOtherFormat;

// Producer of decodedBuffer on the worker thread: the task's audio stream (sourceStream, else the
// file's default one) decoded by FFmpeg, every sample left-justified to 32 bits; DSD as PCM at
// kDsdPcmRate. 1 at the end of the stream or when `running` drops; 0 when the source cannot be opened,
// holds no audio FFmpeg decodes, or a read or a packet fails (what came before has been passed on).
int DecodeOther(TaskRun& run);

// The Type cell (the container and codec as users call them), the stream's figures, the tag kind and
// the eight texts (through TagLib where it reads the kind, else from FFmpeg's metadata), and the
// file's audio streams when it has several. Reads the stream `read.chosenStream` names.
void ReadOtherProperties(MediaProperties& read, const QString& path, FormatReadingContext* context);

// The front cover of a source that TagLib opened (APE tags of APE, WavPack and Musepack, ID3v2 of
// AIFF and TTA, ASF attributes, MP4 items).
std::optional<CoverPicture> ReadOtherCover(TagLib::File& file);
// What FFmpeg's metadata holds of a source whose kind TagLib does not read (Matroska, DSF, AVI...), with
// its attached picture as the cover; true then, even for a file that cannot be opened. False for a kind
// TagLib reads (APE, WavPack, AIFF...), which is left to it.
bool ReadOtherSourceTags(const QString& path, SourceTags& read, bool withCover);

// Why open() gave `result`, in the list's and the log's words.
QString OtherOpenFailureText(OtherInput::Result result);

// The Type cell of an opened input ("APE", "WavPack", "MKV (AAC)"); `extension` is the file's, in
// lower case, which names the kind of a video container FFmpeg reads with one demuxer.
QString OtherTypeText(const OtherInput& input, const QString& extension);
