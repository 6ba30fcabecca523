/*
 * Paints the owner through a cached image: invalidation shrinks validArea, and the next paint
 * redraws only what validArea lacks, then copies the image out.
 */
#include "WindowBuffer.h"

#include "DevicePicture.h"

#include <cmath>

WindowBuffer::WindowBuffer (juce::Component& ownerToBuffer) : owner (ownerToBuffer) {}

void WindowBuffer::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();

    // The exact comparison admits whole scales alone: 1.5 is painted directly, as is an empty
    // component.
    if (scale < 1.0f || scale != std::round (scale) || bounds.isEmpty())
    {
        releaseResources();
        owner.paintEntireComponent (g, false);
        return;
    }

    const auto imageBounds = bounds * scale;

    if (image.getBounds() != imageBounds)
    {
        image = juce::Image (juce::Image::RGB, imageBounds.getWidth(), imageBounds.getHeight(), false);
        // The new image starts with undefined pixels, so none of it counts as drawn.
        validArea.clear();
    }

    juce::RectangleList<int> invalidArea (bounds);
    invalidArea.subtract (validArea);

    if (!invalidArea.isEmpty())
    {
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        // Clipping follows the scale so that the region is read in component coordinates, as
        // validArea is.
        imageGraphics.reduceClipRegion (invalidArea);
        owner.paintEntireComponent (imageGraphics, true);
        validArea = bounds;
    }

    drawDevicePicture (g, image, bounds, (int)scale);
}

bool WindowBuffer::invalidateAll()
{
    validArea.clear();
    return true;
}

bool WindowBuffer::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void WindowBuffer::releaseResources()
{
    image = {};
    validArea.clear();
}
