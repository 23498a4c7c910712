// RingBuffer: the bounded, lock-free queue of samples between two pipeline stages.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

// One writer thread and `Readers` reader threads, no locks. Each index is stored by one side only:
// the writer publishes writeIndex (release) after copying samples in, a reader publishes its
// readIndex (release) after copying samples out, and each side loads the other's index with acquire.
// One slot always stays empty so that a full ring and an empty one differ.
template <typename T, unsigned Readers = 1> class RingBuffer {
    static_assert(Readers >= 1);
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // The storage is left as it comes: a slot is read only after it was written, and untouched pages cost
    // nothing, so a ring that a short file fills only in part is never zeroed in full.
    explicit RingBuffer(uint32_t capacity)
        : m_size(capacity + 1), m_storage(std::make_unique_for_overwrite<T[]>(capacity + 1)) {}

    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    uint32_t capacity() const { return m_size - 1; }

    uint32_t Available(unsigned reader = 0) const {
        const uint32_t write = m_writeIndex.load(std::memory_order_acquire);
        const uint32_t read = m_readIndex[reader].value.load(std::memory_order_relaxed);
        return write >= read ? write - read : write + m_size - read;
    }

    // The room left for the writer: the slowest reader decides.
    uint32_t FreeSpace() const {
        const uint32_t write = m_writeIndex.load(std::memory_order_relaxed);
        uint32_t space = m_size - 1;
        for (const auto& index : m_readIndex) {
            const uint32_t read = index.value.load(std::memory_order_acquire);
            space = std::min(space, (read + m_size - write - 1) % m_size);
        }
        return space;
    }

    // Copies up to `count` samples out; the destination's slots past what was read are zeroed.
    uint32_t Read(T* destination, uint32_t count, unsigned reader = 0) {
        const uint32_t n = std::min(count, Available(reader));
        if (n < count)
            std::memset(static_cast<void*>(destination + n), 0, sizeof(T) * (count - n));
        if (n == 0)
            return 0;
        auto& readIndex = m_readIndex[reader].value;
        const uint32_t read = readIndex.load(std::memory_order_relaxed);
        const uint32_t first = std::min(n, m_size - read);
        std::memcpy(static_cast<void*>(destination), m_storage.get() + read, sizeof(T) * first);
        std::memcpy(static_cast<void*>(destination + first), m_storage.get(), sizeof(T) * (n - first));
        readIndex.store((read + n) % m_size, std::memory_order_release);
        return n;
    }

    // Copies up to `count` samples in; samples beyond the free space are not stored.
    uint32_t Write(const T* source, uint32_t count) {
        const uint32_t n = std::min(count, FreeSpace());
        if (n == 0)
            return 0;
        const uint32_t write = m_writeIndex.load(std::memory_order_relaxed);
        const uint32_t first = std::min(n, m_size - write);
        std::memcpy(static_cast<void*>(m_storage.get() + write), source, sizeof(T) * first);
        std::memcpy(static_cast<void*>(m_storage.get()), source + first, sizeof(T) * (n - first));
        m_writeIndex.store((write + n) % m_size, std::memory_order_release);
        return n;
    }

    // Empties the ring. Only while neither side runs (between tasks).
    void Reset() {
        m_writeIndex.store(0, std::memory_order_release);
        for (auto& index : m_readIndex)
            index.value.store(0, std::memory_order_release);
    }

private:
    // Writer and readers keep their indices on separate cache lines.
    struct alignas(64) Index {
        std::atomic<uint32_t> value{0};
    };

    const uint32_t m_size; // capacity + 1
    std::unique_ptr<T[]> m_storage;
    alignas(64) std::atomic<uint32_t> m_writeIndex{0};
    std::array<Index, Readers> m_readIndex{};
};

using SampleRingBuffer = RingBuffer<int32_t, 1>;
