#include "engine/formats/mp3/lame_library.h"

#include "engine/program_folder.h"

#include <QFileInfo>

using namespace lame_enc;

namespace {

template <typename Function> Function Resolve(QLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.resolve(name));
}

int32_t ChannelModeCode(const CConversionTask& task, int32_t mp3ChannelMode) {
    if (task.outputChannels == 1)
        return kModeMono;
    switch (mp3ChannelMode) {
    case 0: // automatic
    case 3:
        return kModeJointStereo;
    case 4:
        return kModeDualChannel;
    default:
        return kModeStereo;
    }
}

} // namespace

// The check for the file comes first because QLibrary, given a name that does not exist, goes on to try
// variants of it ("lib" prefix, other suffixes).
bool LoadLameLibrary(QLibrary& library) {
    const QString folder = ProgramFolder();
    if (folder.isEmpty())
        return false;
    const QString path = folder + QStringLiteral("/lame_enc.so");
    if (!QFileInfo(path).isFile())
        return false;
    library.setFileName(path);
    return library.load();
}

LameEntryPoints ResolveLameEntryPoints(QLibrary& library) {
    LameEntryPoints lame;
    lame.initStream = Resolve<InitStreamFunction>(library, kInitStreamName);
    lame.encodeChunk = Resolve<EncodeChunkFloatS16NIFunction>(library, kEncodeChunkFloatS16NIName);
    lame.deinitStream = Resolve<DeinitStreamFunction>(library, kDeinitStreamName);
    lame.closeStream = Resolve<CloseStreamFunction>(library, kCloseStreamName);
    lame.writeVbrHeader = Resolve<WriteVBRHeaderFunction>(library, kWriteVBRHeaderName);
    lame.writeInfoTag = Resolve<WriteInfoTagFunction>(library, kWriteInfoTagName);
    return lame;
}

LameConfig MakeLameConfig(const TaskRun& run) {
    const OutputSettings& settings = run.control->settings;
    LameConfig config{}; // the reserved tail stays zero
    config.configKind = kLameConfigKind;
    config.version = 1;
    config.size = sizeof(LameConfig);
    config.sampleRate = static_cast<uint32_t>(run.task.outputSampleRate);
    config.reSampleRate = 0;
    config.mode = ChannelModeCode(run.task, settings.mp3ChannelMode);
    // at(): an index that slipped past the settings' validation ends the task as an encoder error
    // instead of reading beyond the table.
    config.bitrate = BitrateTable.at(static_cast<size_t>(settings.mp3BitrateIndex));
    config.maxBitrate = 0;
    config.preset = -1;
    config.mpegVersion = 1;
    config.writeVbrHeader = 1;
    if (settings.mp3Vbr != 0) {
        // As lame -V: no bounds on the frames' bit rates, the bit reservoir that lets a loud frame
        // borrow from a quiet one, and libmp3lame's own quality for its VBR method.
        config.bitrate = 0;
        config.enableVbr = 1;
        config.vbrMethod = kVbrMethodNew;
        config.vbrQuality = settings.mp3VbrQuality;
        return config;
    }
    config.noReservoir = 1;
    config.quality = QualityField(static_cast<uint32_t>(settings.mp3Quality));
    return config;
}

uint32_t OpenLameStream(const LameEntryPoints& lame, const LameConfig& config, uint32_t& chunkSize,
                        uint32_t& outputSize, StreamHandle& stream) {
    const char* const none = "";
    return lame.initStream(&config, &chunkSize, &outputSize, &stream, 0, 0, none, none, none, none, none,
                           none, none, 0, 0, 30, 5, 15160, 750);
}
