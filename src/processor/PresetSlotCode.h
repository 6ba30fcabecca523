#pragma once

#include "engine/Timecode.h"

#include <cstdint>

/** How a preset slot stores its time label in the saved state.

    A label that 25 fps has is stored as its 25 fps frame number (0 ...
    2,159,999), as the first release stored every slot, so that a state saved
    at 25 fps loads there unchanged. A label with frames 25 ... 29 is stored
    past the 25 fps day, as 2,160,000 plus its 30 fps frame number: a reader
    that knows only 25 fps takes that for an empty slot, never for another
    time.
*/
namespace PresetSlotCode
{
    inline constexpr int32_t empty = -1;
    inline constexpr int32_t firstThirtyFrameCode = 2'160'000;
    inline constexpr int32_t lastCode = firstThirtyFrameCode + 2'592'000 - 1;

    /** The code of a label whose fields lie in their 30 fps ranges; empty for any other. */
    int32_t fromLabel (const Timecode& label) noexcept;

    /** The label a code stands for: false for empty, for a number out of range,
        and for a code past the 25 fps day whose label 25 fps has (which no
        slot is saved as), so that every label has one code only.
    */
    bool toLabel (int64_t code, Timecode& label) noexcept;
}
