#pragma once

#include <cstdint>
#include <cstring>

/** The bits of a float, for comparing two values exactly (0 and -0 differ,
    a NaN equals itself) or for working on its sign with integer operations.
*/
inline uint32_t bitsOf (float value) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
