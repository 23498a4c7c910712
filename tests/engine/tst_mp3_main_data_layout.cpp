// The main-data layout of joined MP3 streams on made-up MPEG-1 frames whose data sizes force each of its
// cases: data kept in its own slot unchanged, data moved into earlier reservoir, a frame's bit rate raised,
// the frame before raised when even 320 kbit/s is not enough, and data that no layout can hold. Every
// frame's data is read back through its main_data_begin and part2_3_length and compared with what went in.
#include "engine/formats/mp3/mp3_main_data_layout.h"
#include "tests/engine/mp3_chunked_fixture.h"

#include <QTest>

using namespace mp3;

namespace {

constexpr size_t kSideInfo = 32;          // MPEG-1, two channels
constexpr size_t kFirstLengthBit = 20;    // main_data_begin, private bits, scfsi
constexpr size_t kLengthFieldStride = 59; // bits per granule and channel

void PutBits(uint8_t* p, size_t bit, unsigned count, uint32_t value) {
    for (unsigned i = 0; i < count; ++i, ++bit) {
        const auto mask = uint8_t(0x80u >> (bit % 8));
        p[bit / 8] =
            ((value >> (count - 1 - i)) & 1u) ? uint8_t(p[bit / 8] | mask) : uint8_t(p[bit / 8] & ~mask);
    }
}

// A frame of 44.1 kHz joint stereo at `bitrateIndex` whose main data is `bytes` long, spread over the
// four part2_3_length fields, and the data itself, a pattern of the frame's number.
struct MadeFrame {
    std::vector<uint8_t> head;
    FrameHeader header;
    std::vector<uint8_t> data;
};

MadeFrame MakeFrame(int number, int bitrateIndex, uint32_t bytes) {
    MadeFrame frame;
    frame.head.assign(4 + kSideInfo, 0);
    frame.head[0] = 0xFF;
    frame.head[1] = 0xFB;
    frame.head[2] = uint8_t(bitrateIndex << 4);
    frame.head[3] = 0x40;
    uint32_t bits = bytes * 8;
    for (size_t block = 0; block < 4; ++block) {
        const uint32_t part = std::min<uint32_t>(bits, 4095);
        PutBits(frame.head.data() + 4, kFirstLengthBit + block * kLengthFieldStride, 12, part);
        bits -= part;
    }
    frame.header = *ReadFrameHeader(frame.head.data(), frame.head.size());
    for (uint32_t i = 0; i < bytes; ++i)
        frame.data.push_back(uint8_t(number * 31 + i * 7));
    return frame;
}

struct Laid {
    bool ok = true;
    QByteArray stream;
    uint64_t raised = 0;
};

Laid Lay(bool useReservoir, const std::vector<MadeFrame>& frames) {
    Laid laid;
    MainDataLayout layout(useReservoir, [&](const uint8_t* frame, size_t length) {
        laid.stream.append(reinterpret_cast<const char*>(frame), qsizetype(length));
        return true;
    });
    for (const MadeFrame& frame : frames)
        laid.ok = laid.ok && layout.add(frame.head.data(), frame.header, frame.data);
    laid.ok = laid.ok && layout.finish();
    laid.raised = layout.raisedFrames();
    return laid;
}

// The frames of a stream that starts with an audio frame, and each one's main data read back.
std::vector<mp3inspect::FrameHeader> FramesOf(const QByteArray& stream) {
    std::vector<mp3inspect::FrameHeader> frames;
    size_t offset = 0;
    while (const auto frame = mp3inspect::ParseFrame(stream, offset)) {
        frames.push_back(*frame);
        offset += frame->length;
    }
    return frames;
}

std::vector<std::vector<uint8_t>> DataOf(const QByteArray& stream,
                                         const std::vector<mp3inspect::FrameHeader>& frames) {
    std::vector<uint8_t> reservoir;
    std::vector<std::vector<uint8_t>> data;
    for (const mp3inspect::FrameHeader& frame : frames) {
        const size_t start = reservoir.size() - size_t(frame.mainDataBegin);
        const auto* p = reinterpret_cast<const uint8_t*>(stream.constData()) + frame.offset;
        reservoir.insert(reservoir.end(), p + 4 + kSideInfo, p + frame.length);
        const size_t bytes = (chunkedmp3::MainDataBits(stream, frame) + 7) / 8;
        data.emplace_back(reservoir.begin() + qsizetype(start), reservoir.begin() + qsizetype(start + bytes));
    }
    return data;
}

} // namespace

class TestMp3MainDataLayout : public QObject {
    Q_OBJECT

private slots:
    void laysOutEveryFramesData_data() {
        QTest::addColumn<bool>("useReservoir");
        QTest::addColumn<std::vector<int>>("bitrates");
        QTest::addColumn<std::vector<int>>("sizes");
        QTest::addColumn<int>("raisedFrame"); // one that must come out at a higher rate; -1 none
        // 128 kbit/s: 417 bytes a frame, 381 after the side information.
        QTest::newRow("without reservoir, every frame in its slot")
            << false << std::vector<int>{9, 9, 9, 9} << std::vector<int>{381, 10, 0, 380} << -1;
        QTest::newRow("into earlier slots")
            << true << std::vector<int>{9, 9, 9, 9, 9, 9} << std::vector<int>{0, 100, 800, 0, 0, 892} << -1;
        // 32 kbit/s reservoir of 68 bytes cannot carry 300 bytes a frame for long: the rates go up.
        QTest::newRow("raised") << true << std::vector<int>(20, 1) << std::vector<int>(20, 300) << 0;
        // Frames that fill their reservoir, then one with more data than 320 kbit/s gives a frame that may
        // not reach back: its own rate goes up to the top, then the frame before it grows.
        QTest::newRow("the frame before raised")
            << true << std::vector<int>{9, 9, 9, 9} << std::vector<int>{381, 381, 381, 1208} << 2;
    }
    void laysOutEveryFramesData() {
        QFETCH(bool, useReservoir);
        QFETCH(std::vector<int>, bitrates);
        QFETCH(std::vector<int>, sizes);
        QFETCH(int, raisedFrame);
        std::vector<MadeFrame> frames;
        for (size_t i = 0; i < sizes.size(); ++i)
            frames.push_back(MakeFrame(int(i), bitrates[i], uint32_t(sizes[i])));
        const Laid laid = Lay(useReservoir, frames);
        QVERIFY(laid.ok);
        QCOMPARE(laid.raised > 0, raisedFrame >= 0);

        const std::vector<mp3inspect::FrameHeader> out = FramesOf(laid.stream);
        QCOMPARE(out.size(), frames.size());
        mp3inspect::Mp3Layout layout;
        layout.audioFrames = out;
        QCOMPARE(chunkedmp3::FirstFrameWithBadReservoir(laid.stream, layout), int64_t(-1));
        const std::vector<std::vector<uint8_t>> data = DataOf(laid.stream, out);
        for (size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(data[i], frames[i].data);
            QVERIFY(out[i].bitrate >= frames[i].header.bitrateKbps());
            if (!useReservoir)
                QCOMPARE(out[i].mainDataBegin, 0);
        }
        if (raisedFrame >= 0)
            QVERIFY(out[size_t(raisedFrame)].bitrate > frames[size_t(raisedFrame)].header.bitrateKbps());
    }

    // The check above finds a frame whose main_data_begin reaches over the previous frame's data.
    void theCheckFindsABadPointer() {
        const Laid laid = Lay(true, {MakeFrame(0, 9, 0), MakeFrame(1, 9, 300), MakeFrame(2, 9, 200)});
        QVERIFY(laid.ok);
        QByteArray stream = laid.stream;
        std::vector<mp3inspect::FrameHeader> frames = FramesOf(stream);
        mp3inspect::Mp3Layout layout;
        layout.audioFrames = frames;
        QCOMPARE(chunkedmp3::FirstFrameWithBadReservoir(stream, layout), int64_t(-1));
        // Frame 2 pointing 511 bytes back, into frame 1's data.
        auto* side = reinterpret_cast<uint8_t*>(stream.data()) + frames[2].offset + 4;
        side[0] = 0xFF;
        side[1] |= 0x80;
        layout.audioFrames = FramesOf(stream);
        QCOMPARE(chunkedmp3::FirstFrameWithBadReservoir(stream, layout), int64_t(2));
    }

    // More data than 511 bytes back and the largest slot together hold, and data past its slot without
    // a reservoir: no stream can carry them, and the layout says so rather than cut them.
    void refusesDataNoFrameCanHold() {
        QVERIFY(!Lay(true, {MakeFrame(0, 9, 0), MakeFrame(1, 14, 1600)}).ok);
        QVERIFY(!Lay(false, {MakeFrame(0, 9, 382)}).ok);
    }
};

QTEST_GUILESS_MAIN(TestMp3MainDataLayout)
#include "tst_mp3_main_data_layout.moc"
