// OutputSettings and the rules that derive a task's output parameters from its source and the settings.
#pragma once

#include "engine/conversion_task.h"

#include <array>
#include <cstdint>

struct OutputSettings {
    int32_t outputFormat = AudioFormat::DefaultOutput;
    int32_t wavSubFormat = 1; // a WavCodec: 0 unsigned 8-bit, 1 signed 16-bit, 2 signed 24-bit PCM, 3 float
    int32_t wavRateIndex = 0; // into SampleRateTable; 0 is automatic
    int32_t wavChannels = 0;  // 0 automatic, 1 mono, 2 stereo
    int32_t mp3BitrateIndex = 11;
    int32_t mp3ChannelMode = 0; // 0 automatic, 1 mono, 2 stereo, 3 joint stereo, 4 dual channel
    int32_t mp3RateIndex = 0;
    int32_t mp3Quality = 9; // not persisted
    int32_t wmaProfileIndex = 47;
    int32_t oggChannels = 0;
    int32_t oggRateIndex = 0;
    int32_t oggQuality = 3;      // Vorbis quality times ten, -1 to 10
    int32_t flacCompression = 5; // libFLAC's compression level, 0 to 8
    int32_t opusBitrate = 128;   // kbit/s per stereo pair, 6 to 256
    int32_t opusVbr = 1;         // 1 variable, 0 constant bit rate
    int32_t aacBitrate = 192;    // kbit/s per stereo pair, 32 to 320
    int32_t aacVbr = 0;          // 1 quality mode (aacQuality), 0 the bit rate
    int32_t aacQuality = 3;      // 1 to 5, higher is better and bigger
    // 1: the source's own rate or channels, as far as the format holds them, whatever the index or
    // channel value beside it says (which the Options dialog still shows and keeps).
    int32_t wavRateAsSource = 0;
    int32_t wavChannelsAsSource = 0;
    int32_t oggRateAsSource = 0;
    int32_t oggChannelsAsSource = 0;
    int32_t mp3Vbr = 0;        // 1 variable bit rate at mp3VbrQuality, 0 mp3BitrateIndex's constant one
    int32_t mp3VbrQuality = 2; // LAME's -V: 0 best and biggest to 9
    int32_t mp3Id3Version = 4; // the ID3v2 tag's major version: 4 or 3
    // Limits for devices, applied after the format's own choices and only ever lowering them; 0 for none.
    int32_t maxSampleRate = 0; // Hz: a higher rate goes down to LimitedSampleRate's
    int32_t maxBits = 0;       // 16 or 24: the depth of lossless and PCM outputs at most
    int32_t maxCoverSize = 0;  // pixels: a larger cover is scaled down to fit and stored as JPEG
};

// Index 0 stands for "automatic" and holds no rate.
inline constexpr std::array<uint32_t, 10> SampleRateTable = {0,     8000,  11025, 12000, 16000,
                                                             22050, 24000, 32000, 44100, 48000};
// The most a format that keeps the source's shape holds.
inline constexpr uint32_t kHighestKeptRate = 192000;
inline constexpr uint32_t kMostKeptChannels = 8;
// MP3 bit rates in kbit/s.
inline constexpr std::array<uint32_t, 17> BitrateTable = {8,  16,  24,  32,  40,  48,  56,  64, 80,
                                                          96, 112, 128, 160, 192, 224, 256, 320};

// The first table rate at or above the source rate; 48000 above that.
uint32_t AutomaticSampleRate(uint32_t sourceRate);
// The rate at a SampleRateTable index; index 0 picks AutomaticSampleRate.
int32_t RateFromIndex(int32_t index, uint32_t sourceRate);
// The source's channel count, at most stereo.
int32_t AutomaticChannels(uint32_t sourceChannels);
// The source's rate, at most `highest`.
int32_t SourceRateUpTo(uint32_t sourceRate, uint32_t highest);
// The source's channels where the format holds that many, else mixed down as AutomaticChannels says.
int32_t SourceChannelsUpTo(uint32_t sourceChannels, uint32_t most);

// The rate a stream of `rate` Hz gets under a limit of `limit` Hz (0: none): the rate itself when within
// it; else the highest common rate not above the limit, or the highest of the rate's own family (44.1 or
// 48 kHz) when that is within a tenth of it, so 96 kHz goes to 48 kHz and 88.2 kHz to 44.1 kHz under 48000.
// Never higher than `rate`.
uint32_t LimitedSampleRate(uint32_t rate, uint32_t limit);
// The WAV sub-format (a WavCodec number) whose samples have at most `maxBits` bits (0: any): 24-bit and
// float become 16-bit under 16, float becomes 24-bit under 24.
int32_t WavSubFormatWithin(int32_t subFormat, int32_t maxBits);

// Fills outputFormat, outputSampleRate, outputChannels, sampleRatio, totalOutputSamples and
// needsResampling of a task whose source fields are set, and the limits the encoder and tag writer keep
// (mostOutputBits, maxCoverSize). Table indexes must be in range: the settings
// store validates them when it loads.
void DeriveTaskOutput(CConversionTask& task, const OutputSettings& settings, uint64_t sourceTotalSamples);

// Seconds of audio that `count` output samples of the task hold.
double SecondsOfSamples(const CConversionTask& task, uint64_t count);
