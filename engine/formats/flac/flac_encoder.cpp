#include "engine/formats/flac/flac_chunked.h"
#include "engine/formats/flac/flac_codec.h"
#include "engine/pipeline/lossless_depth.h"
#include "engine/pipeline/output_file.h"
#include "engine/pipeline/stage_loops.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kChunkFrames = 4096;
constexpr uint32_t kMaxChannels = 8;
// Seek points every ten seconds, as the reference encoder places them.
constexpr uint64_t kSeekPointSeconds = 10;

// libFLAC writes through the output's descriptor, and seeks back at the end to complete STREAMINFO
// (length and MD5) and the seek table.
struct OutputStream {
    int fd;
    OutputWriteCheck& writes;
};

FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                          uint32_t, uint32_t, void* client) {
    auto& output = *static_cast<OutputStream*>(client);
    return output.writes.check(WriteAll(output.fd, buffer, bytes))
               ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
               : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus SeekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
    const auto& output = *static_cast<OutputStream*>(client);
    return ::lseek(output.fd, static_cast<off_t>(offset), SEEK_SET) < 0
               ? FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR
               : FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
    const auto& output = *static_cast<OutputStream*>(client);
    const off_t position = ::lseek(output.fd, 0, SEEK_CUR);
    if (position < 0)
        return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(position);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// The encoder and its seek table, freed together.
class FlacEncoder {
public:
    FlacEncoder() : m_encoder(FLAC__stream_encoder_new()) {}
    ~FlacEncoder() {
        if (m_encoder)
            FLAC__stream_encoder_delete(m_encoder);
        if (m_seekTable)
            FLAC__metadata_object_delete(m_seekTable);
    }
    FlacEncoder(const FlacEncoder&) = delete;
    FlacEncoder& operator=(const FlacEncoder&) = delete;

    // Sets everything but the output; false when libFLAC refuses a value.
    bool configure(const CConversionTask& task, uint32_t bits, uint32_t compression) {
        if (!m_encoder)
            return false;
        const auto channels = static_cast<uint32_t>(task.outputChannels);
        const auto rate = static_cast<uint32_t>(task.outputSampleRate);
        const uint64_t frames = task.totalOutputSamples / channels;
        bool ok = FLAC__stream_encoder_set_channels(m_encoder, channels) &&
                  FLAC__stream_encoder_set_bits_per_sample(m_encoder, bits) &&
                  FLAC__stream_encoder_set_sample_rate(m_encoder, rate) &&
                  FLAC__stream_encoder_set_compression_level(m_encoder, compression);
        // No length estimate: STREAMINFO states a length only once the stream is finished, so a file cut
        // off by a crash says it holds none and is never taken for a complete output.
        // The streamable subset (what hardware players promise to decode) names only some rates in its
        // frame headers; any other rate the pipeline carries is still a valid FLAC file outside it.
        if (!FLAC__format_sample_rate_is_subset(rate))
            ok = ok && FLAC__stream_encoder_set_streamable_subset(m_encoder, false);
        // Room for the seek points, which libFLAC fills in as the stream reaches them.
        m_seekTable = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
        ok = ok && m_seekTable;
        if (ok && frames > 0) {
            ok = FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                     m_seekTable,
                     static_cast<uint32_t>(std::min<uint64_t>(rate * kSeekPointSeconds, UINT32_MAX)),
                     frames) &&
                 FLAC__metadata_object_seektable_template_sort(m_seekTable, true);
        }
        if (ok && m_seekTable->data.seek_table.num_points > 0)
            ok = FLAC__stream_encoder_set_metadata(m_encoder, &m_seekTable, 1);
        return ok;
    }

    // libFLAC fills in the seek points the stream reaches and writes the table, which it reads from our
    // object, when it finishes. The length was an estimate: points at or past the end of what was
    // submitted would stay templates naming no frame, so they become placeholders, which readers skip.
    void dropSeekPointsFrom(uint64_t frames) {
        if (!m_seekTable)
            return;
        FLAC__StreamMetadata_SeekTable& table = m_seekTable->data.seek_table;
        for (uint32_t i = 0; i < table.num_points; ++i) {
            if (table.points[i].sample_number >= frames)
                table.points[i].sample_number = FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER;
        }
    }

    FLAC__StreamEncoder* get() const { return m_encoder; }
    uint32_t seekPoints() const { return m_seekTable ? m_seekTable->data.seek_table.num_points : 0; }

private:
    FLAC__StreamEncoder* m_encoder;
    FLAC__StreamMetadata* m_seekTable = nullptr;
};

bool EncodeStream(TaskRun& run, FlacEncoder& flac, uint32_t channels, SampleReducer& reducer,
                  OutputWriteCheck& writes) {
    FLAC__StreamEncoder* encoder = flac.get();
    uint64_t submitted = 0;
    const uint32_t chunkSize = stage::SamplesThatFit(*run.task.encoderInput, channels, kChunkFrames);
    std::vector<int32_t> chunk(chunkSize);
    std::vector<FLAC__int32> reduced(chunkSize);
    const bool encoded =
        stage::RunEncoderLoop(run, chunkSize, chunk.data(), [&](const int32_t* samples, uint32_t n) {
            const uint32_t frames = n / channels; // a trailing partial frame is dropped
            if (frames == 0)
                return true;
            reducer.reduce(samples, reduced.data(), size_t(frames) * channels);
            if (run.verifyOutput)
                run.writtenPcm.addRightJustified(reduced.data(), size_t(frames) * channels, reducer.bits());
            submitted += frames;
            if (FLAC__stream_encoder_process_interleaved(encoder, reduced.data(), frames))
                return true;
            // A refused write has been reported by the write check already.
            if (!writes.failed())
                writes.fail();
            return false;
        });
    // A cancelled run still completes its STREAMINFO. After a failure libFLAC writes nothing more, but
    // finishing frees what it holds while the output is still open.
    flac.dropSeekPointsFrom(submitted);
    const bool finished = FLAC__stream_encoder_finish(encoder) != 0;
    return encoded && finished;
}

} // namespace

int EncodeFlac(TaskRun& run) {
    CConversionTask& task = run.task;
    const uint32_t bits = LosslessOutputBits(task);
    const auto compression = static_cast<uint32_t>(run.control->settings.flacCompression);

    FlacEncoder encoder;
    const bool channelsValid = task.outputChannels >= 1 && uint32_t(task.outputChannels) <= kMaxChannels;
    if (!channelsValid || task.outputSampleRate < 1 || !encoder.configure(task, bits, compression)) {
        run.postError(QStringLiteral("Invalid FLAC format."));
        run.control->stop();
        return 0;
    }

    const int fd = CreateOutputFile(run);
    if (fd < 0)
        return FailOutputCreation(run);

    OutputWriteCheck writes(run);
    SampleReducer reducer(bits, LosslessNeedsDither(task, bits) || run.gain != 1.0);
    run.writtenPcmHashed = run.verifyOutput;
    if (run.chunkThreads > 1) {
        // The configured encoder only checked the settings.
        const FlacChunkFormat format{uint32_t(task.outputChannels), bits, uint32_t(task.outputSampleRate),
                                     compression, FlacLevelBlockSize(compression)};
        const bool encoded = EncodeFlacInChunks(run, fd, format, encoder.seekPoints(), reducer, writes);
        writes.check(::close(fd) == 0);
        run.control->reportProgress(task, true);
        return encoded && !writes.failed() ? 1 : 0;
    }
    OutputStream output{fd, writes};
    const FLAC__StreamEncoderInitStatus init =
        FLAC__stream_encoder_init_stream(encoder.get(), WriteBytes, SeekTo, Tell, nullptr, &output);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        FLAC__stream_encoder_finish(encoder.get());
        ::close(fd);
        run.postError(QStringLiteral("Invalid FLAC format."));
        run.control->stop();
        return 0;
    }

    const bool encoded = EncodeStream(run, encoder, uint32_t(task.outputChannels), reducer, writes);
    if (!encoded && !writes.failed())
        writes.fail();
    // A failing close can be the first report of a write that did not reach the disk.
    writes.check(::close(fd) == 0);
    run.control->reportProgress(task, true);
    return writes.failed() ? 0 : 1;
}
