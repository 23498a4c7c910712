// Our LAME encoder library (lame_enc.so in the program folder) as the MP3 encoder uses it: loading it,
// its entry points, and the configuration record for a task's settings. Shared by the single-stream
// encoder and the chunked one.
#pragma once

#include "engine/pipeline/task_run.h"
#include "platform/lame_enc/lame_enc_interface.h"

#include <QLibrary>

struct LameEntryPoints {
    lame_enc::InitStreamFunction initStream = nullptr;
    lame_enc::EncodeChunkFloatS16NIFunction encodeChunk = nullptr;
    lame_enc::DeinitStreamFunction deinitStream = nullptr;
    lame_enc::CloseStreamFunction closeStream = nullptr;
    lame_enc::WriteVBRHeaderFunction writeVbrHeader = nullptr;
    lame_enc::WriteInfoTagFunction writeInfoTag = nullptr; // optional: older libraries lack it

    bool hasRequired() const {
        return initStream && encodeChunk && deinitStream && closeStream && writeVbrHeader;
    }
};

// Only the file in the program folder, by absolute path: a library search path must never decide which
// code runs in the encoder. The library stays loaded after `library` goes out of scope; the next MP3
// task loads the same one again.
bool LoadLameLibrary(QLibrary& library);
LameEntryPoints ResolveLameEntryPoints(QLibrary& library);

// The record for the task's output settings: their constant bit rate without reservoir, or LAME's
// variable bit rate at their quality with it, and a header frame.
lame_enc::LameConfig MakeLameConfig(const TaskRun& run);

// Opens a stream on `config`; the fifteen values after the standard four belong to the published
// interface and are ignored by this library.
uint32_t OpenLameStream(const LameEntryPoints& lame, const lame_enc::LameConfig& config, uint32_t& chunkSize,
                        uint32_t& outputSize, lame_enc::StreamHandle& stream);
