// Conversions between the pipeline's full-scale 32-bit samples and floating-point samples.
#pragma once

#include <cmath>
#include <cstdint>

// x * 2^31, rounded to nearest (ties to even) and clamped at both ends of the 32-bit range.
inline int32_t FloatToSample(double x) {
    const double product = x * 2147483648.0;
    if (product >= 2147483647.0)
        return 2147483647;
    if (product <= -2147483648.0)
        return INT32_MIN;
    if (std::isnan(product))
        return 0;
    return static_cast<int32_t>(std::nearbyint(product));
}
