// CConversionTask: one conversion job, a value type that the batch keeps by value.
#pragma once

#include "engine/audio_format.h"
#include "engine/pipeline/ring_buffer.h"

#include <QString>
#include <atomic>
#include <cstdint>

// An atomic that copies by value, so that the task stays a plain value type while its running
// flags are polled by the other stages of the pipeline.
template <typename T> class CopyableAtomic {
public:
    CopyableAtomic(T value = T{}) : m_value(value) {}
    CopyableAtomic(const CopyableAtomic& other) : m_value(other.load()) {}
    CopyableAtomic& operator=(const CopyableAtomic& other) {
        store(other.load());
        return *this;
    }
    CopyableAtomic& operator=(T value) {
        store(value);
        return *this;
    }
    T load() const { return m_value.load(std::memory_order_acquire); }
    void store(T value) { m_value.store(value, std::memory_order_release); }
    operator T() const { return load(); }

private:
    std::atomic<T> m_value;
};

struct CConversionTask {
    QString sourcePath;
    int32_t sourceFormat = -1;
    uint32_t sourceSampleRate = 0xFFFFFFFFu;
    uint32_t sourceChannels = 0xFFFFFFFFu;
    // Of a lossless source's samples as stored (0 when lossy or unknown), so that a lossless output
    // keeps the depth: the pipeline carries every sample as 32 bits.
    uint32_t sourceBitsPerSample = 0;
    bool sourceFloatingPoint = false;
    // A track of an album image converts only these frames of the source (from INDEX 01 to the next
    // track's); a count of 0 converts the whole source.
    uint64_t sourceStartFrame = 0;
    uint64_t sourceFrameCount = 0;
    TagType sourceTagTypes = 0;
    TagType tagTypesToWrite = 0; // decided by the MP3 tag writer while the task runs

    QString destinationPath;
    int32_t outputFormat = -1;
    int32_t outputSampleRate = -1;
    int32_t outputChannels = -1;
    uint64_t totalOutputSamples = 0; // all channels, a whole number of frames
    double sampleRatio = 0.0;        // output samples per source sample
    int32_t needsResampling = 0;

    // Written by the pipeline stage that owns each flag, polled by the others.
    CopyableAtomic<int32_t> decoderRunning{0};
    CopyableAtomic<int32_t> encoderRunning{0};
    CopyableAtomic<int32_t> resamplerRunning{0};
    // Not owned: the buffer the encoder drains; set by the per-task driver.
    SampleRingBuffer* encoderInput = nullptr;

    QString artist;
    QString albumArtist;
    QString album;
    QString track; // may hold "number/total"
    QString title;
    QString genre;
    QString year;
    QString comment;
    // What a cue sheet says of a track beyond the eight texts; where set, it stands for the source's
    // own tags (those of the whole image).
    QString trackTotal;
    QString composer;
    QString discNumber;
    QString discTotal;

    // Limits the settings put on the output beyond its format's (see OutputSettings); 0 for none.
    uint32_t mostOutputBits = 0;
    int32_t maxCoverSize = 0;
    // The stream its reader found is a lossy one (MP3, Vorbis, Opus, AAC, lossy WMA), whatever the name.
    bool sourceLossy = false;
    // The batch copies the source's bytes to the destination, under the source's extension, instead of
    // converting it.
    bool copySource = false;
    // The audio stream of a source with several (a video's languages) to convert, counted from 1; 0
    // for the file's default one.
    int32_t sourceStream = 0;
};
