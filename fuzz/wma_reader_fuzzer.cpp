// Fuzzes the WMA component's reading side on its own, as the WMA decoder drives it: open with or
// without a requested PCM format, read the properties, then ReadSamples to the end of the stream. The
// media information reader only opens files; this reaches the demuxing, decoding and resampling loop.
#include "fuzz/fuzz_support.h"

#include <vector>

namespace {

struct OutputFormat {
    int32_t sampleRate; // 0: the file's own format, SetFormat is not called
    int32_t channels;
};
// The input's size picks one, so every input is read one way and a reproducer replays the same.
constexpr OutputFormat kFormats[] = {{0, 0}, {44100, 2}, {22050, 1}, {48000, 6}};

constexpr int32_t kFramesPerRead = 128; // what the converter asks for per call

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzInput(data, size, QStringLiteral("input.wma"));
    const WmaInstance wma = CreateLinkedWmaInstance();
    const OutputFormat format = kFormats[size % std::size(kFormats)];
    if (format.sampleRate > 0)
        Require(wma->SetFormat(format.sampleRate, format.channels) == wmafile::kOk, "SetFormat refused");
    if (wma->OpenRead(ToComponentText(path).c_str()) != wmafile::kOk)
        return 0;

    int32_t channels = 0, rate = 0, frames = 0, milliseconds = 0;
    Require(wma->GetChannels(&channels) == wmafile::kOk && channels > 0, "an open file has no channels");
    Require(wma->GetSampleRate(&rate) == wmafile::kOk && rate > 0, "an open file has no rate");
    Require(wma->GetLengthFrames(&frames) == wmafile::kOk && frames >= 0, "a negative length");
    Require(wma->GetDurationMs(&milliseconds) == wmafile::kOk && milliseconds >= 0, "a negative duration");

    const int32_t outputChannels = format.channels > 0 ? format.channels : channels;
    std::vector<int16_t> buffer(size_t(kFramesPerRead * outputChannels));
    for (;;) {
        int32_t count = -1;
        if (wma->ReadSamples(kFramesPerRead, buffer.data(), int32_t(buffer.size()), &count) != wmafile::kOk)
            break;
        Require(count >= 0 && count <= int32_t(buffer.size()), "ReadSamples overstated its count");
        Require(count % outputChannels == 0, "ReadSamples split a frame");
        if (count == 0)
            break;
    }
    Require(wma->Close() == wmafile::kOk, "Close failed");
    return 0;
}
