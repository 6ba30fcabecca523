#pragma once

#include "CachedLayer.h"
#include "engine/TimecodeFormat.h"

/** Everything on the window's surface that stays as it is while the window
    keeps its size and the frame rate stays: the background and stars, the
    badge and caption, the big clock's face, the display panel and the hint
    lines.

    The parts that change (glow, logo, rate lines, hands and hub, the texts)
    are drawn over it; none of what it holds is drawn after them where they lie.
*/
class StaticSurfaceLayer : public CachedLayer
{
public:
    /** The stars are laid out over the window's size, the presets hint shows
        exactly while the preset area does, and the frame-rate hint names the
        chosen rate.
    */
    void setWindow (int width, int height, bool presetsShown, const TimecodeFormat& chosenFormat);

private:
    void render (juce::Graphics&) const override;

    int windowWidth = 0, windowHeight = 0;
    bool presetsHintShown = false;
    TimecodeFormat hintFormat;
};
