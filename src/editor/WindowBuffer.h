#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps an opaque component and its children as an image at the display's
    resolution, drawn at the component's own origin; a repaint draws the parts
    that were repainted into it and copies the part the screen asks for.

    JUCE's X11 peer paints every batch of repaints at the batch's own origin,
    and its renderer rounds anti-aliased edges a little differently at other
    origins: a control that repaints itself would otherwise differ by a level
    or two in a few edge pixels from the same control in a whole repaint.
    Drawn here, every part is drawn at the same origin as in a whole repaint.
    At a scale that is no whole number the image would be resampled on its way
    to the screen, so there the component is painted directly instead.
*/
class WindowBuffer : public juce::CachedComponentImage
{
public:
    explicit WindowBuffer (juce::Component& owner);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
};
