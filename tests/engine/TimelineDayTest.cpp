// A whole day of the timeline at 44.1 kHz, read by libltc: no frame lost,
// none out of place, each frame's first transition at its exact sample after
// 24 hours. The rates whose frames last a whole number of samples there (25
// fps) and the furthest from it (29.97 drop-frame).

#include "TimelineDecoding.h"

namespace
{
    using namespace TimelineReference;

    TEST (TimelineDay, LibltcReadsTwentyFourHoursAt44k1)
    {
        for (const auto* name : { "2997DF", "25" })
        {
            SCOPED_TRACE (name);
            decodeTimeline (rateNamed (name), 44100, 24.0);
        }
    }
} // namespace
