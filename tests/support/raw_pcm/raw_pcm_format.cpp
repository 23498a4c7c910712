/*
 * Decodes, encodes and describes bare stereo samples, and gathers these functions in one table
 * entry through which the pipeline calls them. Decoding reads the file block by block into the
 * run's decoded buffer; encoding takes chunks of the encoder input and writes them to a plain file
 * descriptor. As the data carries no header, the channel count and rate are the header's constants
 * and the length follows from the file size alone.
 */
#include "tests/support/raw_pcm/raw_pcm_format.h"

#include "engine/pipeline/open_failure.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <array>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kBlockFrames = 4096;
constexpr int kBytesPerSample = 4;

int DecodeRawPcm(TaskRun& run) {
    QFile file(run.task.sourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        run.postError(CouldNotOpenFileText(run.task.sourcePath));
        return 0;
    }
    SampleRingBuffer& output = run.decodedBuffer();
    const uint32_t blockSize = stage::SamplesThatFit(output, kRawPcmChannels, kBlockFrames);
    std::vector<int32_t> block(blockSize);
    while (stage::WaitToDecode(run, output, blockSize)) {
        const qint64 bytes =
            file.read(reinterpret_cast<char*>(block.data()), qint64(blockSize) * kBytesPerSample);
        // A failed read returns -1 and counts as no samples, so it ends the loop as the end of the
        // file does. Bytes short of a whole sample are dropped: 10 bytes give 2 samples.
        const auto samples = static_cast<uint32_t>(std::max<qint64>(bytes, 0) / kBytesPerSample);
        for (uint32_t i = 0; i < samples; ++i)
            block[i] = qFromLittleEndian(block[i]);
        stage::PassDecoded(run, output, block.data(), samples);
        // A short block is the last one. A file that ends exactly on a block boundary takes one
        // more turn, which passes zero samples.
        if (samples < blockSize)
            break;
    }
    return 1;
}

int EncodeRawPcm(TaskRun& run) {
    CConversionTask& task = run.task;
    const uint32_t chunkSize =
        stage::SamplesThatFit(*task.encoderInput, static_cast<uint32_t>(task.outputChannels), kBlockFrames);
    std::vector<int32_t> chunk(chunkSize);
    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return FailOutputCreation(run);
    OutputWriteCheck writes(run);
    // The loop lends its samples as const, so the byte order is set in a copy; n must not exceed
    // chunkSize.
    std::vector<int32_t> little(chunkSize);
    stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            little[i] = qToLittleEndian(samples[i]);
        const auto bytes = static_cast<ssize_t>(n) * kBytesPerSample;
        writes.check(n == 0 || ::write(fd, little.data(), size_t(bytes)) == bytes);
        return true;
    });
    // Closing can still report a write error, so it is checked before the result is read.
    writes.check(::close(fd) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}

void ReadRawPcmProperties(MediaProperties& read, const QString& path, FormatReadingContext*) {
    const qint64 bytes = QFileInfo(path).size();
    // A frame takes 8 bytes, so a file of 20 bytes has 2 frames and one under 8 bytes has none.
    const int64_t frames = bytes / (kBytesPerSample * kRawPcmChannels);
    if (frames <= 0 || !read.takeStream(kRawPcmChannels, kRawPcmRate, frames)) {
        read.markUnreadable(QStringLiteral("The file holds no whole sample frame"));
        return;
    }
    read.bitsPerSample = 32;
}

QString Summary(const OutputSettings&) {
    return QStringLiteral("S32: 44100 Hz; Stereo;");
}

void ShapeOutput(CConversionTask& task, const OutputSettings&) {
    task.outputChannels = kRawPcmChannels;
    task.outputSampleRate = kRawPcmRate;
}

} // namespace

const AudioFormatEntry kRawPcmFormat = {
    .code = kRawPcmCode,
    .menuText = "S32",
    .cliName = "S32",
    .extension = "s32",
    .filterBit = kRawPcmFilterBit,
    .dialogFilter = "S32 File ( *.s32)",
    .decode = DecodeRawPcm,
    .encode = EncodeRawPcm,
    .writeTags = nullptr,
    .writeAlbumGain = nullptr,
    .readProperties = ReadRawPcmProperties,
    .bitrateInKibibits = false,
    .listsHeaderRate = false,
    .tagsReadable = nullptr,
    .readCover = nullptr,
    .settingKeys = {},
    .summary = Summary,
    .shapeOutput = ShapeOutput,
};
