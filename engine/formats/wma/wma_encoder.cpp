#include "engine/formats/wma/wma_codec.h"
#include "engine/formats/wma/wma_components.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <vector>

namespace {

// Closes (and so finishes) the output however the encoder ends.
struct CloseOnExit {
    wmafile::IWmaFile2& instance;
    bool armed = true;
    ~CloseOnExit() {
        if (armed)
            instance.Close();
    }
};

} // namespace

int EncodeWma(TaskRun& run) {
    const WmaLease wma = WmaComponents::leaseWriter();
    if (!wma)
        throw WmaCallFailed(wmafile::kNoInterface);
    CConversionTask& task = run.task;
    // The batch's profile: the settings of this batch decide, not what another window selected last.
    CheckWma(wma->SetProfileIndex(static_cast<int16_t>(run.control->settings.wmaProfileIndex)));
    CheckWma(wma->SetFormat(task.outputSampleRate, task.outputChannels));
    // The component creates its file exclusively by name, so a name the runner reserved is given
    // back just before; a file another program puts there in between is refused, never replaced.
    CheckWma(CreateInPlaceOfReservation(
        run, [&] { return wma->OpenWrite(ToComponentText(task.destinationPath).c_str()); }));
    run.outputCreated = true; // the component creates its file exclusively
    // The component keeps its descriptor to itself, so the file for the tags is taken by name right
    // after, while a swap of the name has had the least time, and only when it is what the component has
    // just made. The tags go through it later, whatever the name refers to by then; a file refused here
    // gets none, and the tag writer says so.
    KeepCreatedOutput(run);
    CloseOnExit closer{*wma};

    // One second of audio per chunk, as far as the ring holds it.
    const uint32_t chunkSize =
        stage::SamplesThatFit(*task.encoderInput, static_cast<uint32_t>(task.outputChannels),
                              static_cast<uint32_t>(task.outputSampleRate));
    std::vector<int32_t> chunk(chunkSize);
    std::vector<int16_t> pcm(chunkSize);
    stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            pcm[i] = static_cast<int16_t>(samples[i] >> 16); // the upper 16 bits, sign kept
        CheckWma(wma->WriteSamples(pcm.data(), static_cast<int32_t>(n)));
        return true;
    });

    closer.armed = false;
    CheckWma(wma->Close());
    run.control->reportProgress(task, true);
    return 1;
}
