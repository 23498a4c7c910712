#include "engine/ansi_path.h"
#include "engine/formats/wav/wav_codec.h"
#include "engine/pipeline/channel_layout.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <sndfile.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 4096;

// Mono and stereo keep the plain header every reader knows; more channels need
// WAVE_FORMAT_EXTENSIBLE, whose channel mask says which speaker each one feeds.
int OutputFormatCode(int32_t wavSubFormat, int channels) {
    return (channels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) |
           (wavSubFormat != 0 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
}

// libsndfile turns its channel map into the header's mask; the pipeline's layout of the count is the map.
bool SetChannelMap(SNDFILE* file, int channels) {
    if (channels <= 2)
        return true;
    std::vector<int> map;
    for (const uint32_t position : PipelineSpeakers(channels)) {
        switch (position) {
        case speaker::FrontLeft:
            map.push_back(SF_CHANNEL_MAP_LEFT);
            break;
        case speaker::FrontRight:
            map.push_back(SF_CHANNEL_MAP_RIGHT);
            break;
        case speaker::FrontCentre:
            map.push_back(SF_CHANNEL_MAP_CENTER);
            break;
        case speaker::LowFrequency:
            map.push_back(SF_CHANNEL_MAP_LFE);
            break;
        case speaker::BackLeft:
            map.push_back(SF_CHANNEL_MAP_REAR_LEFT);
            break;
        case speaker::BackRight:
            map.push_back(SF_CHANNEL_MAP_REAR_RIGHT);
            break;
        case speaker::BackCentre:
            map.push_back(SF_CHANNEL_MAP_REAR_CENTER);
            break;
        case speaker::SideLeft:
            map.push_back(SF_CHANNEL_MAP_SIDE_LEFT);
            break;
        case speaker::SideRight:
            map.push_back(SF_CHANNEL_MAP_SIDE_RIGHT);
            break;
        default:
            break;
        }
    }
    if (map.size() != static_cast<size_t>(channels))
        return true; // a count without a layout: the mask stays 0, "no particular speakers"
    return sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                      static_cast<int>(map.size() * sizeof(int))) == SF_TRUE;
}

// libsndfile takes over the descriptor of the exclusively created output.
SNDFILE* CreateOutput(TaskRun& run, SF_INFO& info) {
    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return nullptr;
    // On failure libsndfile has closed the descriptor already; by now its number may belong to a file
    // that another thread opened, so it is not closed again.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        ::unlink(ToAnsi(run.task.destinationPath).constData()); // empty, and ours: we just created it
        run.outputCreated = false;
    }
    return file;
}

} // namespace

int EncodeWav(TaskRun& run) {
    CConversionTask& task = run.task;
    const uint32_t chunkSize =
        stage::SamplesThatFit(*task.encoderInput, static_cast<uint32_t>(task.outputChannels), kChunkFrames);
    std::vector<int32_t> chunk(chunkSize);

    SF_INFO info{};
    info.samplerate = task.outputSampleRate;
    info.channels = task.outputChannels;
    info.format = OutputFormatCode(run.control->settings.wavSubFormat, task.outputChannels);
    if (!sf_format_check(&info)) {
        run.postError(QStringLiteral("Invalid format!"));
        run.control->stop();
        return 0;
    }

    SNDFILE* file = CreateOutput(run, info);
    if (!file)
        return FailOutputCreation(run);

    OutputWriteCheck writes(run);
    writes.check(SetChannelMap(file, task.outputChannels));
    // libsndfile keeps the top bits of each full-scale sample and drops the rest.
    const uint32_t storedBits = run.control->settings.wavSubFormat != 0 ? 16 : 8;
    run.writtenPcmHashed = run.verifyOutput;

    stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t n) {
        // libsndfile converts the full-scale integers to the file's sample format.
        if (n > 0) // a failure stops the batch, and the loop ends at its next test of `running`
            writes.check(sf_write_int(file, samples, n) == static_cast<sf_count_t>(n));
        if (run.verifyOutput)
            run.writtenPcm.addTruncated(samples, n, storedBits);
        return true;
    });

    // Closing completes the WAV header; a failure there leaves a file that lies about its length.
    writes.check(sf_close(file) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}
