#pragma once

#include "SurfaceState.h"

#include <juce_graphics/juce_graphics.h>

/** The steps that draw the generator window's own surface, each at its fixed
    place in window coordinates. Run in the order declared here they draw the
    whole picture, as one pass would; the cached layers and the window's
    repaints are made of the same steps.

    The areas below hold every pixel that the changing steps may touch, so that
    repainting an area redraws all of what changed there.
*/
namespace SurfaceDrawing
{
    /** The dark background and the star field, laid out over the window's size. */
    void drawBackground (juce::Graphics&, int width, int height);

    /** The red glow behind the logo while LTC is sent, and the logo: faint while
        idle, at full strength over the glow.
    */
    void drawGlowAndLogo (juce::Graphics&, bool generating, const juce::Image& logo);

    /** The maker badge and the product caption. */
    void drawHeader (juce::Graphics&);

    /** The host rate and, in the standalone application or on a mismatch, the rate hint. */
    void drawRateLines (juce::Graphics&, const SurfaceState&);

    /** The big clock's rings, face and sixty ticks. */
    void drawDialFace (juce::Graphics&);

    /** The second hand moves by the frames, as many to the second as the format numbers. */
    void drawHands (juce::Graphics&, const Timecode&, const TimecodeFormat&);
    void drawHub (juce::Graphics&);
    void drawDisplayPanel (juce::Graphics&);

    /** The time as its format writes it: a semicolon before the frames in drop-frame. */
    void drawTimeDisplay (juce::Graphics&, const Timecode&, const TimecodeFormat&);
    void drawRunStatus (juce::Graphics&, bool generating);

    /** In Timeline mode, under the digital display: what time the timeline's
        start carries, or that the host reports no position.
    */
    void drawTimelineLine (juce::Graphics&, const SurfaceState&);

    /** The frame-rate hint for the chosen rate, and the presets hint while the
        preset area is shown.
    */
    void drawHints (juce::Graphics&, const TimecodeFormat& chosenFormat, bool presetsShown);

    void drawActivePresetLine (juce::Graphics&, const SurfaceState&);

    /** Every step above in its order: the whole surface in one pass. */
    void drawSurface (juce::Graphics&, const SurfaceState&, int width, int height, bool presetsShown,
                      const juce::Image& logo);

    /** How the window names a frame rate: "25 FPS", "29.97 DF", "23.976 FPS" and so on. */
    juce::String frameRateText (const TimecodeFormat&);

    /** The first part of the frame-rate hint: "25 FPS = FRAMES 00-24". */
    juce::String frameRangeText (const TimecodeFormat&);

    //==============================================================================
    juce::Rectangle<int> glowAndLogoArea();

    /** The hands wherever they point, and the hub. */
    juce::Rectangle<int> handsArea();
    juce::Rectangle<int> rateLinesArea();
    juce::Rectangle<int> timeDisplayArea();
    juce::Rectangle<int> runStatusArea();
    juce::Rectangle<int> timelineLineArea();
    juce::Rectangle<int> activePresetLineArea();
    juce::Rectangle<int> hintsArea();

    /** Where the hands that differ between the two times stand, in both: a few
        boxes along each hand.
    */
    juce::RectangleList<int> movedHandAreas (const Timecode& before, const TimecodeFormat& beforeFormat,
                                             const Timecode& after, const TimecodeFormat& afterFormat);

    /** Where the digital display's pixels differ between the two times: the
        characters that changed, in both, or the whole display when the text
        is laid out anew (another length).
    */
    juce::RectangleList<int> changedTimeDisplayAreas (const Timecode& before, const TimecodeFormat& beforeFormat,
                                                      const Timecode& after, const TimecodeFormat& afterFormat);
} // namespace SurfaceDrawing
