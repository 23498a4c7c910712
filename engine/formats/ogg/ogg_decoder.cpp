#include "engine/ansi_path.h"
#include "engine/formats/ogg/ogg_codec.h"
#include "engine/formats/ogg/vorbis_file_callbacks.h"
#include "engine/formats/opus/opus_channel_order.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/source_damage.h"
#include "engine/pipeline/stage_loops.h"

#include <cstdio>
#include <vector>
#include <vorbis/vorbisfile.h>

namespace {

constexpr int kBlockFrames = 512;

void PostFatalReadError(const TaskRun& run, long code) {
    run.postError(QStringLiteral("Fatal read error: %1").arg(code));
}

// The producer loop over an open stream. The channel count and rate are those of the first link: the
// tasks downstream were set up for one format, so a link of another format ends the decode instead of
// being interleaved into a stream that means something else (or read past its channel arrays).
int DecodeStream(TaskRun& run, OggVorbis_File& vorbisFile) {
    const vorbis_info* first = ov_info(&vorbisFile, -1);
    if (!first || first->channels < 1) {
        run.postError(QStringLiteral("Invalid ogg vorbis stream"));
        return 0;
    }
    // The file's own channel count decides the block and the interleaving, whatever the list said.
    const int channels = first->channels;
    const long rate = first->rate;
    const auto blockSize = static_cast<uint32_t>(channels * kBlockFrames);
    std::vector<int32_t> block(blockSize);
    SampleRingBuffer& output = run.decodedBuffer();

    // vorbisfile (1.3.7) opens a chained file whose first link holds a single audio page positioned
    // past that link, which would be lost without a word: start such a file at its first sample. A
    // damaged file may refuse the seek; it is then read from where vorbisfile stands, as far as it goes.
    // vorbisfile seeks to the exact sample, so a track of an album image starts at its first frame.
    const auto start = static_cast<ogg_int64_t>(run.range.startFrame());
    if (start > 0 && ov_pcm_seek(&vorbisFile, start) == 0 && ov_pcm_tell(&vorbisFile) == start)
        run.range.sought();
    else if (ov_pcm_tell(&vorbisFile) != 0)
        ov_pcm_seek(&vorbisFile, 0);

    while (stage::WaitToDecode(run, output, blockSize)) {
        float** pcm = nullptr;
        int link = 0;
        const long frames = ov_read_float(&vorbisFile, &pcm, kBlockFrames, &link);
        // A link of another format is not damage, and keeps vorbisfile's own code; anything else
        // (a hole where pages are missing or corrupt, a failed read) is the file breaking off there.
        if (frames == OV_EBADLINK) {
            PostFatalReadError(run, frames);
            return 0;
        }
        if (frames < 0) {
            PostSourceDamaged(run);
            return 0;
        }
        if (frames == 0)
            return 1;
        // ov_read_float reports the link the block belongs to; its arrays have that link's channels.
        const vorbis_info* info = ov_info(&vorbisFile, link);
        if (!info || info->channels != channels || info->rate != rate) {
            PostFatalReadError(run, OV_EBADLINK);
            return 0;
        }
        // Vorbis I orders three to eight channels as Opus's family 1 does (front left, centre, front right,
        // ..., LFE last); the pipeline keeps WAVE's. More channels have no defined order and stay as stored.
        int32_t* out = block.data();
        for (long frame = 0; frame < frames; ++frame, out += channels) {
            for (int channel = 0; channel < channels; ++channel)
                out[channels <= 8 ? PipelineChannelOfOpus(channels, channel) : channel] =
                    FloatToSample(pcm[channel][frame]);
        }
        stage::PassDecoded(run, output, block.data(), static_cast<uint32_t>(frames * channels));
    }
    return 1; // `running` dropped: a cancel or another stage's failure, not ours to report
}

} // namespace

int DecodeOgg(TaskRun& run) {
    FILE* file = std::fopen(ToAnsi(run.task.sourcePath).constData(), "rbe");
    if (!file) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }

    OggVorbis_File vorbisFile{};
    int result = 0;
    if (ov_open_callbacks(file, &vorbisFile, nullptr, 0, StdioVorbisCallbacks()) < 0)
        run.postError(QStringLiteral("Invalid ogg vorbis stream"));
    else
        result = DecodeStream(run, vorbisFile);

    ov_clear(&vorbisFile);
    std::fclose(file);
    return result;
}
