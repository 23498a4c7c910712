#include "engine/formats/mp3/mp3_codec.h"
#include "engine/formats/mp3/mpg123_errors.h"
#include "engine/formats/mp3/mpg123_library.h"
#include "engine/pipeline/stage_loops.h"

#include <QFile>
#include <mpg123.h>
#include <vector>

namespace {

// Allows exactly one output format, the pipeline's 32-bit samples at the listed rate and channel count,
// so that mpg123 does any conversion and nothing downstream can take the samples for something else.
// A channel count other than mono or stereo would be read by mpg123 as a set of choices and let the
// stream pick, so it is refused like a rate mpg123 does not know.
bool AllowOnlyListedFormat(mpg123_handle* handle, const CConversionTask& task) {
    mpg123_format_none(handle);
    if (task.sourceChannels != MPG123_MONO && task.sourceChannels != MPG123_STEREO)
        return false;
    const long rate = static_cast<long>(task.sourceSampleRate);
    if (mpg123_format(handle, rate, static_cast<int>(task.sourceChannels), MPG123_ENC_SIGNED_32) != MPG123_OK)
        return false;
    return mpg123_format_support(handle, rate, MPG123_ENC_SIGNED_32) != 0;
}

} // namespace

int DecodeMp3(TaskRun& run) {
    const CConversionTask& task = run.task;

    QString unavailable;
    Mpg123DecodingLease lease = AcquireMpg123Decoder(unavailable);
    if (!lease) {
        run.postError(QStringLiteral("Trouble with mpg123: %1").arg(unavailable));
        return 0;
    }
    mpg123_handle* handle = lease.handle();

    if (!AllowOnlyListedFormat(handle, task)) {
        run.postError(QStringLiteral("Invalid Format!"));
        return 0;
    }

    const int openResult = mpg123_open(handle, QFile::encodeName(task.sourcePath).constData());
    if (openResult != MPG123_OK) {
        run.postError(Mpg123TroubleText(handle, openResult));
        return 0;
    }
    // Opening only opens the file; this first look for a frame is what tells an MP3 stream from
    // anything else. A file without one fails here instead of converting to an empty output.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    const int formatResult = mpg123_getformat(handle, &rate, &channels, &encoding);
    if (formatResult != MPG123_OK) {
        run.postError(Mpg123TroubleText(handle, formatResult));
        return 0;
    }

    // Whole samples only: the block holds outblock / 4 of them and each read asks for that many bytes'
    // worth, never the odd bytes of outblock beyond them.
    const auto blockSize = static_cast<uint32_t>(mpg123_outblock(handle) / sizeof(int32_t));
    std::vector<int32_t> block(blockSize);
    SampleRingBuffer& output = run.decodedBuffer();

    // mpg123 seeks to the exact sample: it decodes from enough frames before the target for the bit
    // reservoir and drops what comes before it, so a track of an album image starts at its first frame.
    const auto start = static_cast<off_t>(run.range.startFrame());
    // A seek that fails leaves the stream somewhere: it is read again from its start, and the range
    // drops what comes before it.
    if (start > 0 && mpg123_seek(handle, start, SEEK_SET) == start)
        run.range.sought();
    else if (start > 0)
        mpg123_seek(handle, 0, SEEK_SET);

    while (stage::WaitToDecode(run, output, blockSize)) {
        size_t bytes = 0;
        const int result = mpg123_read(handle, block.data(), block.size() * sizeof(int32_t), &bytes);
        // The last read may bring samples together with the end of the stream; they still count.
        stage::PassDecoded(run, output, block.data(), static_cast<uint32_t>(bytes / sizeof(int32_t)));
        // End of stream, damage that mpg123 cannot get past, or a change of format in the middle: the
        // task goes on with what was read so far.
        if (result != MPG123_OK)
            break;
    }
    // The lease closes the stream.
    return 1;
}
