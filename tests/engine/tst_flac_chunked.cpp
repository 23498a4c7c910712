// FLAC encoded in parallel chunks through the threaded pipeline: the joined stream against a single
// encoder's (the same STREAMINFO and seek table, the same samples), the source given back exactly and
// the reference tool's test passed, a file shorter than a chunk, a cancel that ends every chunk thread,
// and renumbered frames that libFLAC decodes at their new place.
#include "engine/formats/flac/flac_chunked.h"
#include "engine/formats/flac/flac_frames.h"
#include "engine/pipeline/pipeline.h"
#include "tests/support/headless_observer.h"
#include "tests/support/tool_runner.h"
#include "tests/support/wav_fixture.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <sndfile.h>
#include <sys/resource.h>
#include <thread>

using namespace fixture;

namespace {

OutputSettings FlacSettings(int compression) {
    OutputSettings settings;
    settings.outputFormat = AudioFormat::Flac;
    settings.flacCompression = compression;
    return settings;
}

// Music-like content: tones that move, and noise, using every bit of the depth.
double Busy(int64_t frame, int channel) {
    const uint64_t x = uint64_t(frame) * 2654435761u + uint64_t(channel) * 40503u;
    const double noise = double((x ^ (x >> 13)) % 65536) / 65536.0 - 0.5;
    const double t = double(frame) / 44100.0;
    return 0.4 * std::sin(6.2832 * (220.0 + 30.0 * std::sin(t)) * t * (channel + 1)) + 0.3 * noise;
}

int ThreadsOfThisProcess() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct Run {
    std::shared_ptr<TaskRun> run;
    std::shared_ptr<HeadlessObserver> observer = std::make_shared<HeadlessObserver>();
};

Run MakeRun(const CConversionTask& task, const OutputSettings& settings, uint32_t chunkThreads) {
    Run made;
    made.run = std::make_shared<TaskRun>();
    made.run->task = task;
    made.run->chunkThreads = chunkThreads;
    made.run->verifyOutput = true;
    auto control = std::make_shared<ConversionControl>();
    control->observer = made.observer;
    control->buffers = std::make_shared<SampleBuffers>();
    control->settings = settings;
    control->samplesTotal = task.totalOutputSamples;
    control->running = true;
    made.run->control = control;
    return made;
}

bool FlacToolAccepts(const QString& path) {
    return RunTool(QStringLiteral("flac"),
                   {QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("-s"), path});
}

// STREAMINFO and the seek table as libFLAC reads them.
struct Header {
    FLAC__StreamMetadata_StreamInfo info{};
    std::vector<FLAC__StreamMetadata_SeekPoint> points;
};

Header ReadHeader(const QString& path) {
    Header header;
    FLAC__Metadata_SimpleIterator* iterator = FLAC__metadata_simple_iterator_new();
    if (FLAC__metadata_simple_iterator_init(iterator, QFile::encodeName(path).constData(), true, false)) {
        do {
            FLAC__StreamMetadata* block = FLAC__metadata_simple_iterator_get_block(iterator);
            if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
                header.info = block->data.stream_info;
            if (block->type == FLAC__METADATA_TYPE_SEEKTABLE)
                header.points.assign(block->data.seek_table.points,
                                     block->data.seek_table.points + block->data.seek_table.num_points);
            FLAC__metadata_object_delete(block);
        } while (FLAC__metadata_simple_iterator_next(iterator));
    }
    FLAC__metadata_simple_iterator_delete(iterator);
    return header;
}

// A stream decoded with libFLAC: the first sample of each frame, and whether any error came.
struct Decoded {
    std::vector<uint64_t> frameStarts;
    uint64_t samples = 0;
    bool error = false;
};

FLAC__StreamDecoderWriteStatus NoteFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const[], void* client) {
    auto& decoded = *static_cast<Decoded*>(client);
    decoded.frameStarts.push_back(frame->header.number.sample_number);
    decoded.samples += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void NoteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<Decoded*>(client)->error = true;
}

Decoded DecodeWithLibFlac(const QString& path) {
    Decoded decoded;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    if (FLAC__stream_decoder_init_file(decoder, QFile::encodeName(path).constData(), NoteFrame, nullptr,
                                       NoteError, &decoded) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_stream(decoder))
        decoded.error = true;
    if (!FLAC__stream_decoder_finish(decoder)) // false: the MD5 differs
        decoded.error = true;
    FLAC__stream_decoder_delete(decoder);
    return decoded;
}

} // namespace

class TestFlacChunked : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString encode(const QString& source, const QString& name, int compression, uint32_t threads) {
        const QString output = m_dir.filePath(name);
        const OutputSettings settings = FlacSettings(compression);
        Run made = MakeRun(MakeTask(source, output, settings), settings, threads);
        const TaskEnd end = ConvertTaskAndWait(made.run, kStageWaitLimit);
        if (!end.converted)
            qWarning("%s", qPrintable(made.observer->errors().join(u'\n')));
        return end.converted ? output : QString();
    }

private slots:
    // Several chunks (five seconds each), and a file shorter than one chunk, at block sizes of 4096 and
    // 1152 and with the frame numbers' coding growing past one byte.
    void joinedStreamIsTheSingleStream_data() {
        QTest::addColumn<int>("sfFormat");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("compression");
        QTest::newRow("16-bit stereo, 23 s") << int(SF_FORMAT_PCM_16) << 44100 << 2 << 23.37 << 5;
        QTest::newRow("16-bit stereo, level 0") << int(SF_FORMAT_PCM_16) << 44100 << 2 << 17.1 << 0;
        QTest::newRow("24-bit 5.1, 96 kHz") << int(SF_FORMAT_PCM_24) << 96000 << 6 << 11.0 << 8;
        QTest::newRow("16-bit mono, 88201 Hz") << int(SF_FORMAT_PCM_16) << 88201 << 1 << 12.5 << 5;
        QTest::newRow("2 seconds: shorter than a chunk") << int(SF_FORMAT_PCM_16) << 44100 << 2 << 2.0 << 5;
        QTest::newRow("a few samples") << int(SF_FORMAT_PCM_16) << 44100 << 2 << 0.001 << 5;
    }
    void joinedStreamIsTheSingleStream() {
        QFETCH(int, sfFormat);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, seconds);
        QFETCH(int, compression);
        const QString tag = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("\\W")), QStringLiteral("_"));
        const QString source = m_dir.filePath(tag + QStringLiteral(".wav"));
        const auto frames = int64_t(rate * seconds);
        QVERIFY(WriteWav(source, rate, channels, SF_FORMAT_WAV | sfFormat, frames, Busy));
        const QString chunked = encode(source, tag + QStringLiteral(".chunked.flac"), compression, 3);
        const QString single = encode(source, tag + QStringLiteral(".single.flac"), compression, 0);
        QVERIFY(!chunked.isEmpty() && !single.isEmpty());

        QVERIFY(FlacToolAccepts(chunked));
        const Header joined = ReadHeader(chunked);
        const Header alone = ReadHeader(single);
        QCOMPARE(joined.info.total_samples, uint64_t(frames));
        QCOMPARE(joined.info.total_samples, alone.info.total_samples);
        QCOMPARE(joined.info.min_blocksize, alone.info.min_blocksize);
        QCOMPARE(joined.info.max_blocksize, alone.info.max_blocksize);
        QCOMPARE(joined.info.min_framesize, alone.info.min_framesize);
        QCOMPARE(joined.info.max_framesize, alone.info.max_framesize);
        QCOMPARE(joined.info.bits_per_sample, alone.info.bits_per_sample);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(joined.info.md5sum), 16),
                 QByteArray(reinterpret_cast<const char*>(alone.info.md5sum), 16));
        QCOMPARE(joined.points.size(), alone.points.size());
        for (size_t i = 0; i < joined.points.size(); ++i) {
            QCOMPARE(joined.points[i].sample_number, alone.points[i].sample_number);
            QCOMPARE(joined.points[i].stream_offset, alone.points[i].stream_offset);
            QCOMPARE(joined.points[i].frame_samples, alone.points[i].frame_samples);
        }

        // Every frame where it belongs, and the source given back sample for sample.
        const Decoded decoded = DecodeWithLibFlac(chunked);
        QVERIFY(!decoded.error);
        QCOMPARE(decoded.samples, uint64_t(frames));
        for (size_t i = 1; i < decoded.frameStarts.size(); ++i)
            QCOMPARE(decoded.frameStarts[i], i * joined.info.max_blocksize);
        WavContent original;
        WavContent back;
        QVERIFY(ReadWav(source, original));
        QVERIFY(ReadWav(chunked, back));
        QVERIFY(back.samples == original.samples);
    }

    // A source deeper than the output is dithered on its way to 24 bits, in stream order however the
    // chunks are spread: the stream's MD5 and the samples hashed for the check are those the file
    // decodes to, each within the dither of the source.
    void ditheredChunksKeepTheirOrder() {
        const QString source = m_dir.filePath(QStringLiteral("float.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100 * 17 + 11, Busy));
        const QString output = m_dir.filePath(QStringLiteral("float.flac"));
        const OutputSettings settings = FlacSettings(5);
        Run made = MakeRun(MakeTask(source, output, settings), settings, 3);
        QVERIFY(ConvertTaskAndWait(made.run, kStageWaitLimit).converted);
        QVERIFY(FlacToolAccepts(output));
        QCOMPARE(ReadHeader(output).info.bits_per_sample, 24u);
        WavContent original;
        WavContent back;
        QVERIFY(ReadWav(source, original));
        QVERIFY(ReadWav(output, back));
        QCOMPARE(back.samples.size(), original.samples.size());
        double worst = 0;
        for (size_t i = 0; i < original.samples.size(); ++i)
            worst = std::max(worst, std::abs(double(back.samples[i]) - double(original.samples[i])));
        QVERIFY2(worst <= 2 * 256.0, qPrintable(QString::number(worst)));
        PcmHash decoded;
        decoded.add(back.samples.data(), back.samples.size());
        QVERIFY(made.run->writtenPcmHashed);
        QVERIFY(decoded == made.run->writtenPcm);
    }

    // Frame numbers whose coding takes one to six bytes: libFLAC takes each frame, its header and frame
    // checksums right, at the sample its new number says.
    void renumberedFramesDecodeAtTheirPlace_data() {
        QTest::addColumn<quint64>("firstNumber");
        QTest::newRow("1 byte") << quint64(0);
        QTest::newRow("1 to 2 bytes") << quint64(126);
        QTest::newRow("2 to 3 bytes") << quint64(2046);
        QTest::newRow("3 to 4 bytes") << quint64(65534);
        QTest::newRow("5 bytes") << quint64(1u << 21);
        QTest::newRow("6 bytes") << quint64(1u << 26);
    }
    void renumberedFramesDecodeAtTheirPlace() {
        QFETCH(quint64, firstNumber);
        const FlacChunkFormat format{2, 16, 44100, 5, 4096};
        AudioChunk chunk;
        chunk.channels = 2;
        chunk.firstFrame = 0;
        for (int64_t i = 0; i < 4096 * 3 + 100; ++i) {
            for (int c = 0; c < 2; ++c)
                chunk.samples.push_back(int32_t(Busy(i, c) * 30000));
        }
        const std::optional<CodedFlacChunk> coded = EncodeFlacChunk(format, chunk);
        QVERIFY(coded && coded->frameSizes.size() == 4);
        // The chunk's frames again, numbered from `firstNumber`.
        std::vector<uint8_t> frames;
        size_t offset = 0;
        for (size_t i = 0; i < coded->frameSizes.size(); ++i) {
            QVERIFY(RenumberFlacFrame(coded->bytes.data() + offset, coded->frameSizes[i], firstNumber + i,
                                      frames));
            offset += coded->frameSizes[i];
        }
        FlacStreamInfo info;
        info.minBlockSize = info.maxBlockSize = 4096;
        info.sampleRate = 44100;
        info.channels = 2;
        info.bitsPerSample = 16;
        std::vector<uint8_t> stream = FlacStreamHeader(info, {}, "test");
        stream.insert(stream.end(), frames.begin(), frames.end());
        const QString path = m_dir.filePath(QStringLiteral("renumbered%1.flac").arg(firstNumber));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(stream.data()), qint64(stream.size()));
        file.close();

        const Decoded decoded = DecodeWithLibFlac(path);
        QVERIFY(!decoded.error);
        QCOMPARE(decoded.frameStarts.size(), size_t(4));
        for (size_t i = 0; i < 4; ++i)
            QCOMPARE(decoded.frameStarts[i], (firstNumber + i) * 4096);
    }

    // A disk that fills while the chunks are joined (here the process's file-size limit): the task fails
    // with the write error, said once, and every chunk thread has ended.
    void aFullDiskFailsTheTask() {
        const QString source = m_dir.filePath(QStringLiteral("full.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 40, Busy));
        const QString output = m_dir.filePath(QStringLiteral("full.flac"));
        const OutputSettings settings = FlacSettings(5);
        const int threadsBefore = ThreadsOfThisProcess();
        Run made = MakeRun(MakeTask(source, output, settings), settings, 3);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = 1500000; // about a third of the output
        setrlimit(RLIMIT_FSIZE, &limited);
        const TaskEnd end = ConvertTaskAndWait(made.run, kStageWaitLimit);
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!end.converted);
        QCOMPARE(made.observer->errors(), QStringList{QStringLiteral("Output file write error")});
        QCOMPARE(ThreadsOfThisProcess(), threadsBefore);
    }

    // A cancel while the chunks are encoded: the encoder thread ends with every chunk thread ended, and
    // the file holds what was joined, a stream the reference tool accepts whose length is what the
    // task counted as done.
    void cancelEndsEveryChunkThread() {
        const QString source = m_dir.filePath(QStringLiteral("cancel.wav"));
        QVERIFY(WriteWav(source, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100 * 120, Busy));
        const QString output = m_dir.filePath(QStringLiteral("cancel.flac"));
        const OutputSettings settings = FlacSettings(8);
        const int threadsBefore = ThreadsOfThisProcess();
        Run made = MakeRun(MakeTask(source, output, settings), settings, 4);
        ConversionControl& control = *made.run->control;
        std::thread worker([run = made.run] { ConvertTask(run); });
        int mostThreads = 0;
        while (control.samplesDoneFile.load() < 44100u * 2 * 10 && control.isRunning()) {
            mostThreads = std::max(mostThreads, ThreadsOfThisProcess());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        control.cancelled = true;
        control.stop();
        worker.join();
        auto encoder = control.encoderThread.take();
        QVERIFY(encoder && encoder->waitFor(std::chrono::seconds(10)));
        // The decoder's and encoder's threads, the test's own, and four chunk workers were running.
        QVERIFY2(mostThreads >= threadsBefore + 6, qPrintable(QString::number(mostThreads)));
        QCOMPARE(ThreadsOfThisProcess(), threadsBefore);

        QVERIFY(made.observer->errors().isEmpty());
        QVERIFY(control.samplesDoneFile.load() < 44100u * 2 * 120);
        QVERIFY(FlacToolAccepts(output));
        QCOMPARE(ReadHeader(output).info.total_samples * 2, control.samplesDoneFile.load());
    }
};

QTEST_GUILESS_MAIN(TestFlacChunked)
#include "tst_flac_chunked.moc"
