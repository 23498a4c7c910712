#include "engine/formats/wma/wma_codec.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/pipeline/stage_loops.h"

#include <vector>

namespace {

constexpr int32_t kBlockFrames = 128;

// Closes the instance's file however the decoder ends, so the next task finds it free.
struct CloseOnExit {
    wmafile::IWmaFile2& instance;
    ~CloseOnExit() { instance.Close(); }
};

} // namespace

int DecodeWma(TaskRun& run) {
    const WmaLease wma = WmaComponents::leaseReader();
    if (!wma)
        throw WmaCallFailed(wmafile::kNoInterface);
    const CConversionTask& task = run.task;
    const auto channels = static_cast<int32_t>(task.sourceChannels);
    CheckWma(wma->SetFormat(static_cast<int32_t>(task.sourceSampleRate), channels));
    CheckWma(wma->OpenRead(ToComponentText(task.sourcePath).c_str()));
    CloseOnExit closer{*wma};

    const auto blockSize = static_cast<uint32_t>(kBlockFrames * channels);
    std::vector<int16_t> pcm(blockSize);
    std::vector<int32_t> block(blockSize);
    SampleRingBuffer& output = run.decodedBuffer();
    while (stage::WaitToDecode(run, output, blockSize)) {
        int32_t count = 0;
        CheckWma(wma->ReadSamples(kBlockFrames, pcm.data(), static_cast<int32_t>(blockSize), &count));
        if (count <= 0)
            break;
        const auto n = std::min(static_cast<uint32_t>(count), blockSize);
        for (uint32_t i = 0; i < n; ++i)
            block[i] = int32_t(pcm[i]) * 65536; // the 16-bit sample in the upper half
        // No yield after each block: at 128 frames a block, a yield per block doubled the decoding time,
        // and the wait for space above already lets the consumer run when the buffer is full.
        stage::PassDecoded(run, output, block.data(), n);
    }
    return 1;
}
