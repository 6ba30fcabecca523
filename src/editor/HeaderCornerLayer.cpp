#include "HeaderCornerLayer.h"

#include "SurfaceDrawing.h"

HeaderCornerLayer::HeaderCornerLayer (bool generatingToShow) : generating (generatingToShow) {}

void HeaderCornerLayer::setWindow (int width, int height, const juce::Image& logoToShow)
{
    if (width != windowWidth || height != windowHeight || logoToShow != logo)
    {
        windowWidth = width;
        windowHeight = height;
        logo = logoToShow;
        invalidate();
    }

    setArea ({width, juce::jmin (height, SurfaceDrawing::glowAndLogoArea().getBottom())});
}

void HeaderCornerLayer::render (juce::Graphics& g) const
{
    // The steps of the whole surface, in their order, less those that never
    // reach the corner: the rate lines, the hands and everything further down.
    using namespace SurfaceDrawing;
    drawBackground (g, windowWidth, windowHeight);
    drawGlowAndLogo (g, generating, logo);
    drawHeader (g);
    drawDialFace (g);
}
