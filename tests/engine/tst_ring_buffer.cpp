// The lock-free sample ring: its arithmetic at the edges and a real producer/consumer run.
#include "engine/pipeline/ring_buffer.h"

#include <QTest>
#include <numeric>
#include <thread>
#include <vector>

// Checks the ring's counts and sample order in single-threaded edge cases, then in a long transfer
// between two threads. Write and Read return how many samples they really moved, which may be
// fewer than asked, and callers have to go by that number. Available and FreeSpace are read
// between the calls to show that the full requested capacity is usable and that space returns only
// once it has been read.
class TestRingBuffer : public QObject {
    Q_OBJECT

private slots:
    void fullRingRefusesAndWrapsInOrder() {
        RingBuffer<int32_t> ring(4);
        const int32_t in[5] = {1, 2, 3, 4, 5};
        // Five samples are offered to four slots: the first four are taken and the fifth stays
        // with the caller.
        QCOMPARE(ring.Write(in, 5), 4u);
        QCOMPARE(ring.FreeSpace(), 0u);
        QCOMPARE(ring.Write(in + 4, 1), 0u);

        int32_t out[4] = {};
        QCOMPARE(ring.Read(out, 3), 3u);
        QCOMPARE(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{1, 2, 3}));

        // These three land across the end of the storage.
        const int32_t more[3] = {6, 7, 8};
        QCOMPARE(ring.Write(more, 3), 3u);
        QCOMPARE(ring.Available(), 4u);
        QCOMPARE(ring.Read(out, 4), 4u);
        // The 4 was left behind by the three-sample read, and 5 is absent because the full ring
        // refused it.
        QCOMPARE(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{4, 6, 7, 8}));
        QCOMPARE(ring.Available(), 0u);
        QCOMPARE(ring.FreeSpace(), 4u);
    }

    void shortReadZeroesTheRest() {
        RingBuffer<int32_t> ring(16);
        const int32_t in[6] = {1, 2, 3, 4, 5, 6};
        ring.Write(in, 6);
        // Filled with -1 so that slots zeroed by Read can be told from slots it never touched.
        std::vector<int32_t> out(10, -1);
        QCOMPARE(ring.Read(out.data(), 10), 6u);
        QCOMPARE(out, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
        std::fill(out.begin(), out.end(), -1);
        // An empty ring returns 0 but still clears the three slots that were asked for.
        QCOMPARE(ring.Read(out.data(), 3), 0u);
        QCOMPARE(out[0], 0);
        QCOMPARE(out[2], 0);
    }

    void resetEmptiesTheRing() {
        RingBuffer<int32_t> ring(8);
        const int32_t in[5] = {};
        ring.Write(in, 5);
        ring.Reset();
        QCOMPARE(ring.Available(), 0u);
        QCOMPARE(ring.FreeSpace(), 8u);
    }

    void slowestReaderLimitsTheWriter() {
        RingBuffer<int32_t, 2> ring(4);
        const int32_t in[4] = {1, 2, 3, 4};
        ring.Write(in, 4);
        int32_t out[4];
        QCOMPARE(ring.Read(out, 4, 0), 4u);
        // Each reader has its own position, and a slot is free only when both have passed it.
        // Reader 0 has taken all four samples, but reader 1 none, so there is no room until reader
        // 1 reads two.
        QCOMPARE(ring.FreeSpace(), 0u);
        QCOMPARE(ring.Available(1), 4u);
        QCOMPARE(ring.Read(out, 2, 1), 2u);
        QCOMPARE(ring.FreeSpace(), 2u);
    }

    // A producer and a consumer on two threads move many millions of samples through a small ring in
    // uneven pieces; every sample must arrive once and in order.
    void concurrentTransferKeepsOrderAndLosesNothing() {
        constexpr uint32_t kTotal = 24'000'000;
        // The capacity is no multiple of the piece sizes' cycle, so the transfers cross the end of
        // the storage at shifting places over more than 5800 laps.
        RingBuffer<int32_t> ring(4093);

        std::thread producer([&] {
            std::vector<int32_t> block(1500);
            uint32_t next = 0;
            uint32_t piece = 1;
            while (next < kTotal) {
                const uint32_t want = std::min<uint32_t>(piece, kTotal - next);
                std::iota(block.begin(), block.begin() + want, static_cast<int32_t>(next));
                uint32_t done = 0;
                while (done < want) {
                    // A partial write continues where it stopped: with 1000 wanted and 300 free,
                    // the next attempt offers the remaining 700.
                    done += ring.Write(block.data() + done, want - done);
                    if (done < want)
                        std::this_thread::yield();
                }
                next += want;
                // Sizes run from 1 to 1499 and start again at 1, so a piece always fits the block
                // of 1500.
                piece = piece % 1499 + 1;
            }
        });

        std::vector<int32_t> chunk(1024);
        uint32_t expected = 0;
        uint32_t mismatches = 0;
        uint32_t piece = 7;
        while (expected < kTotal) {
            const uint32_t n = ring.Read(chunk.data(), piece);
            if (n == 0)
                std::this_thread::yield();
            // Only the first n values are samples; the rest of the requested piece is zero fill
            // and must not be compared.
            for (uint32_t i = 0; i < n; ++i) {
                if (chunk[i] != static_cast<int32_t>(expected + i))
                    ++mismatches;
            }
            expected += n;
            piece = piece % 1023 + 1;
        }
        producer.join();
        QCOMPARE(mismatches, 0u);
        QCOMPARE(expected, kTotal);
        // An empty ring at the end rules out surplus samples behind the last expected one.
        QCOMPARE(ring.Available(), 0u);
    }
};

QTEST_GUILESS_MAIN(TestRingBuffer)
#include "tst_ring_buffer.moc"
