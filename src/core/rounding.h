#pragma once

#include <cmath>

namespace quovex::core {

/** Nearest whole number, halves to the even neighbour (the default rounding mode). */
inline long long roundHalfEven(double value)
{
    return std::llrint(value);
}

} // namespace quovex::core
