#include "engine/pipeline/resample_stage.h"

#include "engine/pipeline/channel_layout.h"
#include "engine/pipeline/pipeline.h"
#include "engine/pipeline/stage_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sox.h>
#include <string>

namespace {

// Each effect of ours carries the task run it serves; libsox copies this into the chain's own copy.
struct EffectData {
    TaskRun* run;
};

TaskRun& RunOf(sox_effect_t* effect) {
    return *static_cast<EffectData*>(effect->priv)->run;
}

// Pulls samples from the decoded buffer: whole frames only, waiting until a full request is there or
// the decoder has ended. No sample at all is the end of the stream.
int DrainInput(sox_effect_t* effect, sox_sample_t* output, size_t* count) {
    TaskRun& run = RunOf(effect);
    const size_t channels = effect->out_signal.channels;
    const auto wanted = static_cast<uint32_t>(*count - *count % channels);
    SampleRingBuffer& input = run.decodedBuffer();
    for (;;) {
        if (!run.isRunning()) {
            *count = 0;
            return SOX_EOF;
        }
        if (input.Available() >= wanted || run.task.decoderRunning == 0)
            break;
        stage::SleepMs(1);
    }
    *count = input.Read(output, wanted);
    return *count > 0 ? SOX_SUCCESS : SOX_EOF;
}

// Pushes the chain's output into the resampled buffer, waiting for room: a paused encoder stalls the
// chain here, and the decoder behind it in turn.
int FlowOutput(sox_effect_t* effect, const sox_sample_t* input, sox_sample_t*, size_t* inCount,
               size_t* outCount) {
    TaskRun& run = RunOf(effect);
    SampleRingBuffer& output = run.resampledBuffer();
    const auto count = static_cast<uint32_t>(*inCount);
    if (!stage::WaitForSpace(run, output, count))
        return SOX_EOF;
    if (output.Write(input, count) < count)
        return SOX_EOF;
    *outCount = 0;
    return SOX_SUCCESS;
}

const sox_effect_handler_t kInputHandler = {"input", nullptr,    SOX_EFF_MCHAN, nullptr, nullptr,
                                            nullptr, DrainInput, nullptr,       nullptr, sizeof(EffectData)};
const sox_effect_handler_t kOutputHandler = {"output",   nullptr, SOX_EFF_MCHAN, nullptr, nullptr,
                                             FlowOutput, nullptr, nullptr,       nullptr, sizeof(EffectData)};

// Our BS.775 downmix of three channels or more to stereo or mono; libsox's own "channels" effect
// averages the channels with equal weight, LFE included.
struct DownmixData {
    DownmixGains gains;
    size_t inputChannels;
    size_t outputChannels;
};

int FlowDownmix(sox_effect_t* effect, const sox_sample_t* input, sox_sample_t* output, size_t* inCount,
                size_t* outCount) {
    const auto& mix = *static_cast<const DownmixData*>(effect->priv);
    const size_t frames = std::min(*inCount / mix.inputChannels, *outCount / mix.outputChannels);
    for (size_t frame = 0; frame < frames; ++frame, input += mix.inputChannels) {
        for (size_t out = 0; out < mix.outputChannels; ++out) {
            double sum = 0.0;
            for (size_t in = 0; in < mix.inputChannels; ++in)
                sum += double(mix.gains[out][in]) * double(input[in]);
            // The gains of an output add up to at most one, so only rounding can reach past full scale.
            *output++ = static_cast<sox_sample_t>(
                std::clamp(std::lround(sum), long(SOX_SAMPLE_MIN), long(SOX_SAMPLE_MAX)));
        }
    }
    *inCount = frames * mix.inputChannels;
    *outCount = frames * mix.outputChannels;
    return SOX_SUCCESS;
}

// libsox hands the effect the chain's target signal; the output's channels are ours to set.
int StartDownmix(sox_effect_t* effect) {
    effect->out_signal.channels =
        static_cast<unsigned>(static_cast<const DownmixData*>(effect->priv)->outputChannels);
    return SOX_SUCCESS;
}

const sox_effect_handler_t kDownmixHandler = {
    "downmix", nullptr, SOX_EFF_MCHAN | SOX_EFF_CHAN, nullptr, StartDownmix, FlowDownmix, nullptr,
    nullptr,   nullptr, sizeof(DownmixData)};

// The pipeline's layouts of three to eight channels have speakers to place; any other count, and a
// change to more than two channels, goes through libsox.
bool TakesBs775Downmix(const CConversionTask& task) {
    return task.sourceChannels >= 3 && task.sourceChannels <= 8 && task.outputChannels >= 1 &&
           task.outputChannels <= 2;
}

sox_effect_t* CreateDownmix(const CConversionTask& task) {
    sox_effect_t* effect = sox_create_effect(&kDownmixHandler);
    if (!effect)
        return nullptr;
    auto& mix = *static_cast<DownmixData*>(effect->priv);
    mix.gains = Bs775Downmix(static_cast<int>(task.sourceChannels), task.outputChannels);
    mix.inputChannels = task.sourceChannels;
    mix.outputChannels = static_cast<size_t>(task.outputChannels);
    return effect;
}

std::mutex& SoxSetupMutex() {
    static std::mutex mutex;
    return mutex;
}

// libsox keeps process-wide state; it is set up once, before the first chain.
bool InitialiseSox() {
    static const bool ready = [] {
        if (sox_init() != SOX_SUCCESS)
            return false;
        sox_get_globals()->verbosity = 1; // failures only: warnings would land on a terminal user's screen
        return true;
    }();
    return ready;
}

sox_effect_t* CreateOwnEffect(const sox_effect_handler_t& handler, TaskRun& run) {
    sox_effect_t* effect = sox_create_effect(&handler);
    if (effect)
        static_cast<EffectData*>(effect->priv)->run = &run;
    return effect;
}

// An effect that never reached a chain still owns its private data.
void FreeEffect(sox_effect_t* effect) {
    std::free(effect->priv);
    std::free(effect);
}

// One of libsox's own effects with one decimal option.
sox_effect_t* CreateLibraryEffect(const char* name, int32_t value) {
    const sox_effect_handler_t* handler = sox_find_effect(name);
    if (!handler)
        return nullptr;
    sox_effect_t* effect = sox_create_effect(handler);
    if (!effect)
        return nullptr;
    std::string option = std::to_string(value);
    char* options[] = {option.data()};
    if (sox_effect_options(effect, 1, options) != SOX_SUCCESS) {
        FreeEffect(effect);
        return nullptr;
    }
    return effect;
}

// libsox copies the effect record into the chain, which takes over its private data (options
// included); only the caller's record is freed.
bool AddEffect(sox_effects_chain_t* chain, sox_effect_t* effect, sox_signalinfo_t* running,
               const sox_signalinfo_t* target) {
    if (!effect)
        return false;
    const bool added = sox_add_effect(chain, effect, running, target) == SOX_SUCCESS;
    if (added)
        std::free(effect);
    else
        FreeEffect(effect);
    return added;
}

bool BuildChain(sox_effects_chain_t* chain, TaskRun& run, sox_signalinfo_t& source) {
    const CConversionTask& task = run.task;
    sox_signalinfo_t running = source;
    if (!AddEffect(chain, CreateOwnEffect(kInputHandler, run), &running, &source))
        return false;
    // Channels before rate: the rate effect then works on as few channels as the output has.
    if (task.outputChannels != static_cast<int32_t>(task.sourceChannels) &&
        !AddEffect(chain,
                   TakesBs775Downmix(task) ? CreateDownmix(task)
                                           : CreateLibraryEffect("channels", task.outputChannels),
                   &running, &source))
        return false;
    if (task.outputSampleRate != static_cast<int32_t>(task.sourceSampleRate)) {
        // libsox ends the program on a rate of 0 (an assertion on the factor): a source whose reader
        // found no rate, such as an empty stream, fails here as a task instead.
        if (task.sourceSampleRate == 0 || task.outputSampleRate <= 0)
            return false;
        if (!AddEffect(chain, CreateLibraryEffect("rate", task.outputSampleRate), &running, &source))
            return false;
    }
    return AddEffect(chain, CreateOwnEffect(kOutputHandler, run), &running, &source);
}

} // namespace

int RunResampler(const std::shared_ptr<TaskRun>& run) {
    CConversionTask& task = run->task;
    task.resamplerRunning = 1;

    // libsox samples are the pipeline's own: signed 32-bit at full scale, native byte order.
    const sox_encodinginfo_t encoding = {SOX_ENCODING_SIGN2, 32,       0, sox_option_no, sox_option_no,
                                         sox_option_no,      sox_false};
    sox_signalinfo_t source = {double(task.sourceSampleRate), task.sourceChannels, 32, SOX_UNKNOWN_LEN,
                               nullptr};

    sox_effects_chain_t* chain = nullptr;
    bool built = false;
    {
        // Setting up a rate effect fills tables that libsox shares between all its chains, without a
        // lock of its own: two tasks resampling at once corrupted the heap. Building and freeing
        // chains take turns; the flows themselves run side by side.
        const std::lock_guard lock(SoxSetupMutex());
        chain = InitialiseSox() ? sox_create_effects_chain(&encoding, &encoding) : nullptr;
        built = chain && BuildChain(chain, *run, source);
        if (chain && !built)
            sox_delete_effects_chain(chain);
    }
    if (!built) {
        run->control->stop();
        run->postError(QStringLiteral("An error occurred while processing audio data"));
        task.resamplerRunning = 0;
        return 0;
    }

    if (!StartEncoderThread(run)) {
        const std::lock_guard lock(SoxSetupMutex());
        sox_delete_effects_chain(chain);
        task.resamplerRunning = 0;
        return 0;
    }
    // The chain ends when the input reports the end of the stream (after the rate effect's flush) or
    // when `running` drops; its own result says nothing more.
    sox_flow_effects(chain, nullptr, nullptr);
    {
        const std::lock_guard lock(SoxSetupMutex());
        sox_delete_effects_chain(chain);
    }
    task.resamplerRunning = 0;
    return 1;
}
