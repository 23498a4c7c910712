// The chunked encoder's framework on real threads: the chunks it cuts (pre-roll, order, the last one),
// the joins in stream order, failures and a cancel that ends every worker before it returns.
#include "engine/pipeline/chunked_encoding.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace {

constexpr uint32_t kChannels = 2;

// A stream whose every sample says where it is, so a chunk's samples show what stretch they are.
int32_t SampleAt(uint64_t sample) {
    return int32_t(sample * 7 + 3);
}

struct Harness {
    std::shared_ptr<TaskRun> run = std::make_shared<TaskRun>();

    Harness() {
        run->control = std::make_shared<ConversionControl>();
        run->control->buffers = std::make_shared<SampleBuffers>();
        run->control->running = true;
        run->task.outputChannels = int32_t(kChannels);
        run->task.outputSampleRate = 44100;
        run->task.encoderInput = &run->control->buffers->decodedBuffer;
    }

    // Writes `frames` frames (and `extraSamples` of a frame) as a decoder does, then drops its flag.
    std::thread produce(uint64_t frames, uint32_t extraSamples = 0) {
        run->task.decoderRunning = 1;
        return std::thread([run = run, frames, extraSamples] {
            SampleRingBuffer& ring = *run->task.encoderInput;
            const uint64_t total = frames * kChannels + extraSamples;
            std::vector<int32_t> block(4096);
            for (uint64_t done = 0; done < total && run->isRunning();) {
                const uint32_t n = uint32_t(std::min<uint64_t>(block.size(), total - done));
                if (!stage::WaitForSpace(*run, ring, n))
                    break;
                for (uint32_t i = 0; i < n; ++i)
                    block[i] = SampleAt(done + i);
                ring.Write(block.data(), n);
                done += n;
            }
            run->task.decoderRunning = 0;
        });
    }
};

// What one encoded chunk stands for: its body, checked against the stream, and its pre-roll.
struct Coded {
    uint64_t index = 0;
    std::vector<int32_t> body;
};

} // namespace

class TestChunkedEncoding : public QObject {
    Q_OBJECT

private slots:
    void joinsTheStreamInOrder_data() {
        QTest::addColumn<uint64_t>("frames");
        QTest::addColumn<uint32_t>("extraSamples");
        QTest::addColumn<uint32_t>("chunkFrames");
        QTest::addColumn<uint32_t>("threads");
        QTest::addColumn<uint64_t>("chunks");
        QTest::newRow("empty stream") << uint64_t(0) << 0u << 1000u << 2u << uint64_t(1);
        QTest::newRow("shorter than a chunk") << uint64_t(300) << 0u << 1000u << 2u << uint64_t(1);
        QTest::newRow("exactly one chunk") << uint64_t(1000) << 0u << 1000u << 2u << uint64_t(1);
        QTest::newRow("whole chunks") << uint64_t(5000) << 0u << 1000u << 3u << uint64_t(5);
        QTest::newRow("one frame past a chunk") << uint64_t(5001) << 0u << 1000u << 2u << uint64_t(6);
        QTest::newRow("a partial frame at the end") << uint64_t(2500) << 1u << 1000u << 2u << uint64_t(3);
        // Chunks larger than half the ring are read in several pieces.
        QTest::newRow("chunks larger than a read") << uint64_t(1500000) << 0u << 441000u << 4u << uint64_t(4);
        QTest::newRow("one worker") << uint64_t(40000) << 0u << 4096u << 1u << uint64_t(10);
    }
    void joinsTheStreamInOrder() {
        QFETCH(uint64_t, frames);
        QFETCH(uint32_t, extraSamples);
        QFETCH(uint32_t, chunkFrames);
        QFETCH(uint32_t, threads);
        QFETCH(uint64_t, chunks);
        constexpr uint32_t kPreroll = 100;
        Harness harness;
        std::thread producer = harness.produce(frames, extraSamples);

        std::atomic<int> badChunks{0};
        std::vector<int32_t> joined;
        uint64_t joins = 0;
        bool sawLast = false;
        const bool ok = RunChunkedEncoder<Coded>(
            *harness.run, chunkFrames, kPreroll, threads,
            [&](const AudioChunk& chunk) -> std::optional<Coded> {
                const uint32_t expectedPreroll =
                    chunk.index == 0 ? 0u : uint32_t(std::min<uint64_t>(kPreroll, chunkFrames));
                if (chunk.prerollFrames != expectedPreroll || chunk.channels != kChannels ||
                    chunk.firstFrame != chunk.index * chunkFrames)
                    ++badChunks;
                // The pre-roll repeats the stream just before the body.
                const uint64_t from = (chunk.firstFrame - chunk.prerollFrames) * kChannels;
                for (size_t i = 0; i < chunk.samples.size(); ++i) {
                    if (chunk.samples[i] != SampleAt(from + i)) {
                        ++badChunks;
                        break;
                    }
                }
                Coded coded{chunk.index, {}};
                coded.body.assign(chunk.samples.begin() + ptrdiff_t(chunk.prerollFrames) * kChannels,
                                  chunk.samples.end());
                return coded;
            },
            [&](Coded&& coded, const AudioChunk& chunk) {
                if (coded.index != joins || sawLast)
                    return false;
                sawLast = chunk.last;
                joined.insert(joined.end(), coded.body.begin(), coded.body.end());
                ++joins;
                return true;
            });
        producer.join();

        QVERIFY(ok);
        QCOMPARE(badChunks.load(), 0);
        QCOMPARE(joins, chunks);
        QVERIFY(sawLast);
        QCOMPARE(uint64_t(joined.size()), frames * kChannels);
        for (size_t i = 0; i < joined.size(); ++i) {
            if (joined[i] != SampleAt(i))
                QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(i)));
        }
        // Every joined frame is counted, so speed and time left see the whole file.
        QCOMPARE(harness.run->control->samplesDoneFile.load(), frames * kChannels);
    }

    void aFailureEndsTheRun_data() {
        QTest::addColumn<bool>("chunkFails");
        QTest::newRow("a chunk fails") << true;
        QTest::newRow("a join fails") << false;
    }
    void aFailureEndsTheRun() {
        QFETCH(bool, chunkFails);
        Harness harness;
        std::thread producer = harness.produce(100000);
        std::atomic<int> busy{0};
        uint64_t joins = 0;
        const bool ok = RunChunkedEncoder<int>(
            *harness.run, 1000, 0, 3,
            [&](const AudioChunk& chunk) -> std::optional<int> {
                ++busy;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --busy;
                if (chunkFails && chunk.index == 7)
                    return std::nullopt;
                return int(chunk.index);
            },
            [&](int&&, const AudioChunk& chunk) {
                ++joins;
                return chunkFails || chunk.index != 4;
            });
        QVERIFY(!ok);
        QCOMPARE(busy.load(), 0);
        QCOMPARE(joins, chunkFails ? uint64_t(7) : uint64_t(5));
        harness.run->control->stop(); // as the encoder does after it reported the failure
        producer.join();
    }

    // A cancel while every worker is busy: the run returns once all of them ended, having joined no
    // chunk after the cancel, and never more chunks in flight than the workers allow.
    void cancelEndsEveryWorker() {
        Harness harness;
        std::thread producer = harness.produce(10000000);
        constexpr uint32_t kThreads = 3;
        std::atomic<int> busy{0};
        std::atomic<int> started{0};
        std::atomic<uint64_t> highestIndex{0};
        std::atomic<bool> cancelled{false};
        uint64_t joinsAfterCancel = 0;
        std::thread canceller([&] {
            while (started.load() < 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cancelled = true;
            harness.run->control->stop();
        });
        const bool ok = RunChunkedEncoder<int>(
            *harness.run, 2000, 50, kThreads,
            [&](const AudioChunk& chunk) -> std::optional<int> {
                ++busy;
                ++started;
                uint64_t seen = highestIndex.load();
                while (chunk.index > seen && !highestIndex.compare_exchange_weak(seen, chunk.index)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --busy;
                return 0;
            },
            [&](int&&, const AudioChunk&) {
                if (cancelled)
                    ++joinsAfterCancel;
                return true;
            });
        canceller.join();
        QVERIFY(!ok);
        QCOMPARE(busy.load(), 0);
        QVERIFY(joinsAfterCancel <= 1); // at most the one being joined as the cancel came
        // Reading stops with at most two chunks per worker not yet joined.
        const uint64_t joined = harness.run->control->samplesDoneFile.load() / (2000 * kChannels);
        QVERIFY(highestIndex.load() < joined + kThreads * kChunksInFlightPerThread + 1);
        producer.join();
    }

    // The batch's idle jobs bound the chunks encoded at once: the first worker runs on the task's own
    // job, each other one only on a borrowed job, which it gives back.
    void theBatchBudgetBoundsTheWorkers_data() {
        QTest::addColumn<int>("idleJobs");
        QTest::addColumn<int>("most");
        QTest::newRow("no idle job") << 0 << 1;
        QTest::newRow("one idle job") << 1 << 2;
        QTest::newRow("more idle jobs than workers") << 8 << 4;
    }
    void theBatchBudgetBoundsTheWorkers() {
        QFETCH(int, idleJobs);
        QFETCH(int, most);
        Harness harness;
        harness.run->jobBudget = std::make_shared<JobBudget>(idleJobs);
        std::thread producer = harness.produce(100000);
        std::atomic<int> busy{0};
        std::atomic<int> mostBusy{0};
        const bool ok = RunChunkedEncoder<int>(
            *harness.run, 2000, 0, 4,
            [&](const AudioChunk&) -> std::optional<int> {
                const int now = ++busy;
                int seen = mostBusy.load();
                while (now > seen && !mostBusy.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                --busy;
                return 0;
            },
            [](int&&, const AudioChunk&) { return true; });
        producer.join();
        QVERIFY(ok);
        QVERIFY(mostBusy.load() <= most);
        if (idleJobs > 0)
            QVERIFY(mostBusy.load() > 1); // the borrowed jobs are used
        QCOMPARE(harness.run->jobBudget->idle(), idleJobs);
    }

    void pauseHoldsTheReading() {
        Harness harness;
        std::thread producer = harness.produce(50000);
        harness.run->control->paused = true;
        std::atomic<int> encoded{0};
        std::atomic<int> encodedWhilePaused{-1};
        std::thread resumer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            encodedWhilePaused = encoded.load();
            harness.run->control->paused = false;
        });
        const bool ok = RunChunkedEncoder<int>(
            *harness.run, 1000, 0, 2,
            [&](const AudioChunk&) -> std::optional<int> {
                ++encoded;
                return 0;
            },
            [](int&&, const AudioChunk&) { return true; });
        resumer.join();
        producer.join();
        QVERIFY(ok);
        QCOMPARE(encodedWhilePaused.load(), 0);
        QCOMPARE(encoded.load(), 50);
    }
};

QTEST_GUILESS_MAIN(TestChunkedEncoding)
#include "tst_chunked_encoding.moc"
