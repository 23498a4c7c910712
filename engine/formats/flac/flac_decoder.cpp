#include "engine/ansi_path.h"
#include "engine/formats/flac/flac_codec.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/source_damage.h"
#include "engine/pipeline/stage_loops.h"

#include <FLAC/stream_decoder.h>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kBlockFrames = 4096;

// libFLAC could not make or start a decoder on an open file: it runs out of memory only.
void PostDecoderNotSetUp(const TaskRun& run) {
    run.postError(QStringLiteral("The FLAC decoder could not be set up."));
}

// What libFLAC's callbacks leave for the producer loop: the samples of the last frame, interleaved and
// left-justified, and whether the decoder reported an error.
struct DecodeState {
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint64_t totalFrames = 0; // from STREAMINFO; 0 when the encoder did not know it
    bool streamInfoSeen = false;
    std::vector<int32_t> pending;
    bool failed = false;
};

FLAC__StreamDecoderWriteStatus WriteFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const buffer[], void* client) {
    auto& state = *static_cast<DecodeState*>(client);
    // A frame whose CRC failed comes here after the error, as silence: it is not passed on.
    if (state.failed)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // The tasks downstream were set up for the stream's channel count and depth; a frame of another
    // shape would be interleaved into a stream that means something else.
    if (frame->header.channels != state.channels || frame->header.bits_per_sample != state.bitsPerSample) {
        state.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const uint32_t frames = frame->header.blocksize;
    const uint32_t shift = 32 - state.bitsPerSample;
    state.pending.resize(size_t(frames) * state.channels);
    int32_t* out = state.pending.data();
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t channel = 0; channel < state.channels; ++channel)
            *out++ = static_cast<int32_t>(static_cast<uint32_t>(buffer[channel][i]) << shift);
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ReadMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
    auto& state = *static_cast<DecodeState*>(client);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    state.streamInfoSeen = true;
    state.channels = metadata->data.stream_info.channels;
    state.bitsPerSample = metadata->data.stream_info.bits_per_sample;
    state.totalFrames = metadata->data.stream_info.total_samples;
}

// libFLAC would resynchronise and go on past a damaged frame, leaving a gap in the audio; the decode
// ends there instead, with what came before.
void NoteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<DecodeState*>(client)->failed = true;
}

// Hands the frame libFLAC has just decoded to the ring in blocks that fit. False when `running` dropped.
bool PassOn(TaskRun& run, DecodeState& state, uint32_t blockSize) {
    SampleRingBuffer& output = run.decodedBuffer();
    size_t offset = 0;
    while (offset < state.pending.size()) {
        const auto count = static_cast<uint32_t>(std::min<size_t>(blockSize, state.pending.size() - offset));
        if (!stage::WaitToDecode(run, output, count))
            return false;
        stage::PassDecoded(run, output, state.pending.data() + offset, count);
        offset += count;
    }
    state.pending.clear();
    return true;
}

int DecodeStream(TaskRun& run, FLAC__StreamDecoder* decoder, DecodeState& state) {
    // Without a STREAMINFO first the file is no FLAC stream (libFLAC would go on hunting for frames).
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder) || !state.streamInfoSeen ||
        state.channels < 1 || state.bitsPerSample < 4 || state.bitsPerSample > 32) {
        run.postError(QStringLiteral("Invalid Format!"));
        return 0;
    }
    if (state.failed) {
        PostSourceDamaged(run);
        return 0;
    }
    const uint32_t blockSize = stage::SamplesThatFit(run.decodedBuffer(), state.channels, kBlockFrames);
    uint64_t framesRead = 0;
    // libFLAC seeks exactly: it decodes the frame that holds the target and hands on that frame from
    // the target sample, so a track of an album image starts at its first frame. A stream that cannot
    // seek (no length in STREAMINFO) is read again from its start, and the range drops what comes
    // before it.
    if (const uint64_t start = run.range.startFrame(); start > 0) {
        if (FLAC__stream_decoder_seek_absolute(decoder, start) && !state.failed) {
            run.range.sought();
            framesRead = start + state.pending.size() / state.channels;
            if (!PassOn(run, state, blockSize))
                return 1;
        } else if (state.failed || !FLAC__stream_decoder_reset(decoder) ||
                   !FLAC__stream_decoder_process_until_end_of_metadata(decoder)) {
            PostSourceDamaged(run);
            return 0;
        } else {
            state.pending.clear();
        }
    }
    while (run.isRunning()) {
        const bool processed = FLAC__stream_decoder_process_single(decoder);
        framesRead += state.pending.size() / state.channels;
        if (!PassOn(run, state, blockSize))
            return 1; // `running` dropped: a cancel or another stage's failure, not ours to report
        if (state.failed || !processed) {
            PostSourceDamaged(run);
            return 0;
        }
        if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) {
            // A file cut short ends cleanly on a frame boundary; STREAMINFO still tells its length.
            if (state.totalFrames != 0 && framesRead < state.totalFrames) {
                PostSourceDamaged(run);
                return 0;
            }
            return 1;
        }
    }
    return 1;
}

} // namespace

int DecodeFlac(TaskRun& run) {
    FILE* file = std::fopen(ToAnsi(run.task.sourcePath).constData(), "rbe");
    if (!file) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder) {
        std::fclose(file);
        PostDecoderNotSetUp(run);
        return 0;
    }
    // The MD5 of the whole stream is only known at its end, too late to hold back what was passed on.
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    DecodeState state;
    int result = 0;
    // On success the decoder owns the file and closes it in finish.
    const FLAC__StreamDecoderInitStatus init =
        FLAC__stream_decoder_init_FILE(decoder, file, WriteFrame, ReadMetadata, NoteError, &state);
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        std::fclose(file);
        PostDecoderNotSetUp(run);
    } else {
        result = DecodeStream(run, decoder, state);
        FLAC__stream_decoder_finish(decoder);
    }
    FLAC__stream_decoder_delete(decoder);
    return result;
}
