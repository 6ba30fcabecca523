#include "StaticSurfaceLayer.h"

#include "SurfaceDrawing.h"

void StaticSurfaceLayer::setWindow (int width, int height, bool presetsShown)
{
    if (presetsShown != presetsHintShown)
    {
        presetsHintShown = presetsShown;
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
    drawHints (g, presetsHintShown);
}
