#include "engine/ansi_path.h"
#include "engine/formats/wav/wav_codec.h"
#include "engine/formats/wav/wav_format.h"
#include "engine/pipeline/channel_layout.h"
#include "engine/pipeline/lossless_depth.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/sample_convert.h"
#include "engine/pipeline/stage_loops.h"

#include <sndfile.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 4096;

// Mono and stereo keep the plain header every reader knows; more channels need
// WAVE_FORMAT_EXTENSIBLE, whose channel mask says which speaker each one feeds.
int OutputFormatCode(WavCodec codec, int channels) {
    const int container = channels > 2 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    switch (codec) {
    case kWavUnsigned8:
        return container | SF_FORMAT_PCM_U8;
    case kWavSigned16:
        break;
    case kWavSigned24:
        return container | SF_FORMAT_PCM_24;
    case kWavFloat32:
        return container | SF_FORMAT_FLOAT;
    }
    return container | SF_FORMAT_PCM_16;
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

// Turns one chunk of the pipeline's samples into what the file holds, hashing what a decoder of the
// file will give back. One per output, on the encoder thread.
class ChunkWriter {
public:
    ChunkWriter(TaskRun& run, WavCodec codec, uint32_t chunkSize)
        : m_run(run), m_codec(codec), m_reducer(24, LosslessNeedsDither(run.task, 24) || run.gain != 1.0) {
        if (codec == kWavSigned24)
            m_reduced.resize(chunkSize);
        if (codec == kWavFloat32) {
            m_floats.resize(chunkSize);
            m_readBack.resize(chunkSize);
        }
    }

    bool write(SNDFILE* file, const int32_t* samples, uint32_t n) {
        switch (m_codec) {
        case kWavSigned24:
            return writeSigned24(file, samples, n);
        case kWavFloat32:
            return writeFloat(file, samples, n);
        case kWavUnsigned8:
        case kWavSigned16:
            break;
        }
        // libsndfile keeps the top bits of each full-scale sample and drops the rest, as these two codecs
        // always have.
        if (m_run.verifyOutput)
            m_run.writtenPcm.addTruncated(samples, n, m_codec == kWavUnsigned8 ? 8 : 16);
        return sf_write_int(file, samples, n) == static_cast<sf_count_t>(n);
    }

private:
    // Reduced as the lossless formats reduce: a source of at most 24 bits is copied exactly, a deeper
    // or floating-point one is dithered. libsndfile then keeps the top 24 bits, which are exactly these.
    bool writeSigned24(SNDFILE* file, const int32_t* samples, uint32_t n) {
        m_reducer.reduce(samples, m_reduced.data(), n);
        if (m_run.verifyOutput)
            m_run.writtenPcm.addRightJustified(m_reduced.data(), n, 24);
        for (uint32_t i = 0; i < n; ++i)
            m_reduced[i] = static_cast<int32_t>(static_cast<uint32_t>(m_reduced[i]) << 8);
        return sf_write_int(file, m_reduced.data(), n) == static_cast<sf_count_t>(n);
    }

    // Floats are made here rather than by libsndfile, which would write integers unscaled. A float holds
    // any sample of up to 24 significant bits exactly, so a float or 24-bit source comes back as it was;
    // deeper samples are rounded to the float's 24 bits. The hash is of the samples as the WAV decoder
    // reads the floats back.
    bool writeFloat(SNDFILE* file, const int32_t* samples, uint32_t n) {
        constexpr float kScale = 1.0f / 2147483648.0f;
        for (uint32_t i = 0; i < n; ++i)
            m_floats[i] = static_cast<float>(samples[i]) * kScale;
        if (m_run.verifyOutput) {
            for (uint32_t i = 0; i < n; ++i)
                m_readBack[i] = FloatToSample(m_floats[i]);
            m_run.writtenPcm.add(m_readBack.data(), n);
        }
        return sf_write_float(file, m_floats.data(), n) == static_cast<sf_count_t>(n);
    }

    TaskRun& m_run;
    const WavCodec m_codec;
    SampleReducer m_reducer;
    std::vector<int32_t> m_reduced;
    std::vector<float> m_floats;
    std::vector<int32_t> m_readBack;
};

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
    // Any value the settings store would not have let through is 16 bit, as it always was. A highest
    // depth for devices only ever lowers the one chosen.
    const int32_t subFormat =
        WavSubFormatWithin(run.control->settings.wavSubFormat, static_cast<int32_t>(task.mostOutputBits));
    const auto codec = subFormat >= kWavUnsigned8 && subFormat <= kWavFloat32
                           ? static_cast<WavCodec>(subFormat)
                           : kWavSigned16;
    info.format = OutputFormatCode(codec, task.outputChannels);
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
    ChunkWriter writer(run, codec, chunkSize);
    run.writtenPcmHashed = run.verifyOutput;

    stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t n) {
        if (n > 0) // a failure stops the batch, and the loop ends at its next test of `running`
            writes.check(writer.write(file, samples, n));
        return true;
    });

    // Closing completes the WAV header; a failure there leaves a file that lies about its length.
    writes.check(sf_close(file) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}
