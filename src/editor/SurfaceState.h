#pragma once

#include "engine/Timecode.h"
#include "engine/TimecodeFormat.h"

#include <juce_core/juce_core.h>

class GeneratorProcessor;

/** What the window's own surface shows of the processor, read at one moment.

    The window draws from one of these, never from the processor directly, so
    that every part it paints of one state agrees with every other.
*/
struct SurfaceState
{
    /** Shown as sending: the glow and "LTC RUNNING". In Timeline mode only
        while the host plays; a still frame sent while it stands reads as ready.
    */
    bool generating = false;

    /** The frame being sent while generating, else the target; in Timeline
        mode the time sent or parked. Drives the hands and the digital display.
    */
    Timecode shownTime;

    /** How shownTime counts: the rate being sent while generating, else the chosen one. */
    TimecodeFormat format;

    /** How FRAME_RATE counts: the rate that the hint names and that targetTime is written in. */
    TimecodeFormat chosenFormat;

    /** The time the generator would start from at the chosen rate, named on the active-preset line. */
    Timecode targetTime;

    /** The PRESET value, 0 (manual) ... 127. */
    int preset = 0;

    double hostSampleRate = 0.0;
    bool rateMismatch = false;
    bool standalone = false;

    /** Timeline mode in a host. The standalone application has no timeline
        and shows every state as Notes mode does.
    */
    bool timeline = false;

    /** In Timeline mode: no play head has reported a position yet. */
    bool noTimelinePosition = false;

    /** Set while the application's audio device is gone: which one it waits
        for, shown in the host line's place. Empty otherwise.
    */
    juce::String awaitedAudioDevice;
};

SurfaceState readSurfaceState (GeneratorProcessor&);
