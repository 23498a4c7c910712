#include "engine/ansi_path.h"
#include "engine/formats/wav/wav_codec.h"
#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/stage_loops.h"

#include <sndfile.h>
#include <vector>

namespace {

constexpr uint32_t kBlockFrames = 4096;

bool IsFloatingSubFormat(int format) {
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

} // namespace

int DecodeWav(TaskRun& run) {
    SF_INFO info{};
    SNDFILE* file = sf_open(ToAnsi(run.task.sourcePath).constData(), SFM_READ, &info);
    if (!file) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }

    // The file's own channel count decides the block, whatever the list said.
    SampleRingBuffer& output = run.decodedBuffer();
    const auto channels = static_cast<uint32_t>(info.channels);
    const uint32_t blockSize = stage::SamplesThatFit(output, channels, kBlockFrames);
    const sf_count_t blockFrames = blockSize / channels;
    std::vector<int32_t> block(blockSize);

    const bool floating = IsFloatingSubFormat(info.format);
    std::vector<double> floats;
    double peak = 0.0;
    if (floating) {
        floats.resize(blockSize);
        sf_command(file, SFC_CALC_SIGNAL_MAX, &peak, sizeof(peak));
        // Sources that exceed full scale are scaled down by their peak instead of clipping.
        if (peak >= 1.0)
            sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    }

    // A WAV seeks exactly: a track of an album image starts reading at its first frame.
    const auto start = static_cast<sf_count_t>(run.range.startFrame());
    if (start > 0 && sf_seek(file, start, SEEK_SET) == start)
        run.range.sought();

    while (stage::WaitToDecode(run, output, blockSize)) {
        sf_count_t frames;
        if (floating) {
            frames = sf_readf_double(file, floats.data(), blockFrames);
            const size_t count = static_cast<size_t>(frames) * channels;
            for (size_t i = 0; i < count; ++i)
                block[i] = FloatToSample(peak >= 1.0 ? floats[i] / peak : floats[i]);
        } else {
            frames = sf_readf_int(file, block.data(), blockFrames);
        }
        stage::PassDecoded(run, output, block.data(), static_cast<uint32_t>(frames) * channels);
        // A short read is the end of the stream; a damaged file ends early with what was read.
        if (frames < blockFrames)
            break;
    }

    sf_close(file);
    return 1;
}
