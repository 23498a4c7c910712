// A millisecond tick count that wraps at 32 bits; differences are taken as unsigned, so a wrap between
// two readings still gives the right interval.
#pragma once

#include <chrono>
#include <cstdint>

inline uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
