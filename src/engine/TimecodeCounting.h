#pragma once

#include "Timecode.h"
#include "TimecodeFormat.h"

#include <cstdint>

/* Timecode at any of the LTC frame rates. At 25 fps these give exactly what
   the 25 fps functions of Timecode.h give; drop-frame numbering leaves out
   frame numbers 00 and 01 at the start of every minute except minutes 00,
   10, 20, 30, 40 and 50, so that 29.97 fps timecode keeps up with the clock.
*/

/** Frames since 00:00:00:00 in the given format; 0 ... framesPerDay - 1 for a
    Timecode valid in it. No range check and no wrap.
*/
int32_t frameNumberFromTimecode (const Timecode& t, const TimecodeFormat& format) noexcept;

/** Any frame number, wrapped into the day of the given format. */
Timecode timecodeFromFrameNumber (int64_t frameNumber, const TimecodeFormat& format) noexcept;

/** The label of the frame after t in the format, across midnight and the
    numbers drop-frame leaves out: timecodeFromFrameNumber() of the next
    frame number, without a division where t is valid.
*/
Timecode nextTimecode (const Timecode& t, const TimecodeFormat& format) noexcept;

/** True when every field lies in its range at the format's rate and, in
    drop-frame, the time is not one of the numbers left out.
*/
bool isValidTimecode (const Timecode& t, const TimecodeFormat& format) noexcept;

/** True for the times drop-frame numbering leaves out, such as 00:01:00:00
    and 00:01:00:01; false in every other format.
*/
bool isDroppedTimecode (const Timecode& t, const TimecodeFormat& format) noexcept;

/** The label the format sends for a label that may not exist in it: frames
    past the rate's last frame become that last frame (frame 27 at 25 fps is
    24), and the numbers drop-frame leaves out become the next that exists
    (00:01:00:00 and 00:01:00:01 are 00:01:00:02). Labels the format has come
    back unchanged. Hours, minutes and seconds are taken to be in range.
*/
Timecode timecodeAtRate (const Timecode& label, const TimecodeFormat& format) noexcept;

/** "HH:MM:SS:FF", with a semicolon before the frames in drop-frame
    ("HH:MM:SS;FF"), as editors show it. Allocates.
*/
juce::String formatTimecode (const Timecode& t, const TimecodeFormat& format);
