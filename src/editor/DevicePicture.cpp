#include "DevicePicture.h"

void drawDevicePicture (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area, int scale)
{
    const auto needed = g.getClipBounds().getIntersection (area);

    if (needed.isEmpty())
        return;

    const auto part = ((needed - area.getPosition()) * scale).getIntersection (picture.getBounds());
    const auto s = (float)scale;

    // Opaque and at whole device pixels: the renderer copies the pixels as they
    // are. The lowest resampling quality makes it round a translation that
    // float arithmetic left a hair off a whole pixel, rather than resample.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture.getClippedImage (part),
                            juce::AffineTransform::translation ((float)(area.getX() * scale + part.getX()),
                                                                (float)(area.getY() * scale + part.getY()))
                                .scaled (1.0f / s));
}
