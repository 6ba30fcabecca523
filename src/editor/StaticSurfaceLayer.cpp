/*
 * Renders the unchanging steps of the surface into a cached layer, in the order drawSurface()
 * uses.
 */
#include "StaticSurfaceLayer.h"

#include "SurfaceDrawing.h"

void StaticSurfaceLayer::setWindow (int width, int height, bool presetsShown, const TimecodeFormat& chosenFormat)
{
    // Only these two values change the hint text; the window's size goes to setArea() on every
    // call.
    if (presetsShown != presetsHintShown || chosenFormat != hintFormat)
    {
        presetsHintShown = presetsShown;
        hintFormat = chosenFormat;
        invalidate();
    }

    windowWidth = width;
    windowHeight = height;
    setArea ({width, height});
}

void StaticSurfaceLayer::render (juce::Graphics& g) const
{
    using namespace SurfaceDrawing;
    drawBackground (g, windowWidth, windowHeight);
    drawHeader (g);
    drawDialFace (g);
    drawDisplayPanel (g);
    drawHints (g, hintFormat, presetsHintShown);
}
