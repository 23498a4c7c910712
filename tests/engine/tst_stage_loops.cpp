// What the stage loops decide: the encoder's next chunk, and block sizes that the ring can hold.
#include "engine/pipeline/stage_loops.h"

#include <QTest>
#include <vector>

namespace {

// QCOMPARE returns only from this helper, so after a short write the test is marked failed but its
// caller carries on. The sample value does not matter, since the tests compare counts.
void Fill(SampleRingBuffer& ring, uint32_t count) {
    const std::vector<int32_t> samples(count, 7);
    QCOMPARE(ring.Write(samples.data(), count), count);
}

} // namespace

class TestStageLoops : public QObject {
    Q_OBJECT

private slots:
    // A nonzero writtenAsTheFlagDrops makes the test's flag callback write that many samples and
    // turn producerRunning false; zero leaves the flag as the row gives it.
    void chunkPlans_data() {
        QTest::addColumn<uint32_t>("available");
        QTest::addColumn<bool>("producerRunning");
        QTest::addColumn<uint32_t>("writtenAsTheFlagDrops");
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint32_t>("count");
        QTest::newRow("a whole chunk") << 600u << true << 0u << int(stage::ChunkPlan::Chunk) << 512u;
        QTest::newRow("less while the producer runs")
            << 100u << true << 0u << int(stage::ChunkPlan::Wait) << 0u;
        QTest::newRow("the rest after the producer ended")
            << 100u << false << 0u << int(stage::ChunkPlan::Last) << 100u;
        QTest::newRow("nothing left") << 0u << false << 0u << int(stage::ChunkPlan::Last) << 0u;
        // The producer writes its final block and clears its flag between the encoder's two looks.
        QTest::newRow("final block lands as the flag drops")
            << 100u << true << 300u << int(stage::ChunkPlan::Last) << 400u;
        // 100 + 500 = 600 samples, enough for 512, so the plan is a whole chunk although the
        // producer has stopped; the other 88 are not counted in it.
        QTest::newRow("final block completes a chunk as the flag drops")
            << 100u << true << 500u << int(stage::ChunkPlan::Chunk) << 512u;
    }
    void chunkPlans() {
        QFETCH(uint32_t, available);
        QFETCH(bool, producerRunning);
        QFETCH(uint32_t, writtenAsTheFlagDrops);
        QFETCH(int, kind);
        QFETCH(uint32_t, count);
        SampleRingBuffer ring(4096);
        Fill(ring, available);

        // PlanChunk calls this in the middle of its decision. The write comes before the flag
        // drops, so a plan that kept its earlier sample count would end with 100 instead of 400.
        // Each call writes again, so the expected counts assume a single call.
        const auto producerFlag = [&] {
            if (writtenAsTheFlagDrops > 0) {
                Fill(ring, writtenAsTheFlagDrops);
                producerRunning = false;
            }
            return producerRunning;
        };
        const stage::ChunkPlan plan = stage::PlanChunk(ring, 512, producerFlag);
        QCOMPARE(int(plan.kind), kind);
        QCOMPARE(plan.count, count);
    }

    void samplesThatFit_data() {
        QTest::addColumn<uint32_t>("channels");
        QTest::addColumn<uint32_t>("wantedFrames");
        QTest::addColumn<uint32_t>("samples");
        QTest::newRow("stereo block") << 2u << 4096u << 8192u;
        // 4096 frames would be 1048576 samples. The limit is rounded down to whole frames: 256 *
        // 2047 = 524032, and one more frame would make 524288. In the next row 6 * 87381 = 524286.
        QTest::newRow("256-channel block") << 256u << 4096u << 256u * 2047u;
        QTest::newRow("one second of 192 kHz six-channel audio") << 6u << 192000u << 6u * 87381u;
        // Zero channels count as one, so 10 frames give 10 samples.
        QTest::newRow("no channel count") << 0u << 10u << 10u;
    }
    void samplesThatFit() {
        QFETCH(uint32_t, channels);
        QFETCH(uint32_t, wantedFrames);
        QFETCH(uint32_t, samples);
        const SampleRingBuffer ring(SampleBuffers::kCapacity);
        QCOMPARE(stage::SamplesThatFit(ring, channels, wantedFrames), samples);
    }
};

QTEST_GUILESS_MAIN(TestStageLoops)
#include "tst_stage_loops.moc"
