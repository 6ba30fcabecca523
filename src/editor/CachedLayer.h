#pragma once

#include <juce_graphics/juce_graphics.h>

/** A part of the window's drawing that changes only with the window's size or
    the display's scale, drawn once into a picture and then copied.

    The picture is kept at the device resolution it was last asked for. While
    one window pixel is a whole number of device pixels, copying it gives
    exactly the pixels that drawing the layer directly would give; at other
    scales it is drawn directly every time instead.
*/
class CachedLayer
{
public:
    virtual ~CachedLayer();

    /** Draws the layer into its area of the window (window coordinates). */
    void draw (juce::Graphics&);

protected:
    /** The part of the window the layer covers; a new area makes the picture again. */
    void setArea (juce::Rectangle<int>);

    /** The picture no longer shows what render() draws. */
    void invalidate();

    /** Draws the layer's content in window coordinates; it is clipped to the area
        and must cover all of it.
    */
    virtual void render (juce::Graphics&) const = 0;

private:
    juce::Rectangle<int> area;
    juce::Image picture;
    float pictureScale = 0.0f;
};
