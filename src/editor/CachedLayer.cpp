/*
 * Keeps a layer's drawing as an RGB picture at device resolution, made again only when the scale
 * changes or invalidate() has dropped it, and draws directly at scales that are not whole numbers.
 */
#include "CachedLayer.h"

#include "DevicePicture.h"

#include <cmath>

CachedLayer::~CachedLayer() = default;

void CachedLayer::setArea (juce::Rectangle<int> newArea)
{
    if (newArea != area)
    {
        area = newArea;
        invalidate();
    }
}

void CachedLayer::invalidate() { picture = {}; }

void CachedLayer::draw (juce::Graphics& g)
{
    if (area.isEmpty() || !g.clipRegionIntersects (area))
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (scale < 1.0f || scale != std::round (scale))
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        render (g);
        return;
    }

    if (picture.isNull() || scale != pictureScale)
    {
        const auto factor = (int)scale;
        picture = juce::Image (juce::Image::RGB, area.getWidth() * factor, area.getHeight() * factor, true);
        pictureScale = scale;

        // Drawn with the device's scale and the window's own origin, so that
        // every shape falls on the same device pixels as when drawn directly.
        juce::Graphics pictureGraphics (picture);
        // Moves the area's corner to the origin, then enlarges: with the area at (10, 20) and a
        // scale of 2, window point (15, 20) lands on picture pixel (10, 0).
        pictureGraphics.addTransform (
            juce::AffineTransform::translation ((float)-area.getX(), (float)-area.getY()).scaled (scale));
        render (pictureGraphics);
    }

    drawDevicePicture (g, picture, area, (int)scale);
}
