#pragma once

#include <juce_graphics/juce_graphics.h>

/** Copies a picture kept at the display's resolution onto the screen, pixel
    for pixel, where the context is clipped to.

    The picture covers `area` (window coordinates) at `scale` device pixels to
    the window pixel, a whole number. Only the part the clip needs is handed to
    the renderer, which would otherwise lay its clip over the whole picture.
*/
void drawDevicePicture (juce::Graphics&, const juce::Image& picture, juce::Rectangle<int> area, int scale);
