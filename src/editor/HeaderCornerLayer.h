#pragma once

#include "CachedLayer.h"

/** The window's top left corner, where the glow and the logo lie, complete
    with everything drawn there before and after them: the background and
    stars, the end of the badge and the rim of the big clock. One layer shows
    the corner while LTC is sent, another while idle; only the corner
    (SurfaceDrawing::glowAndLogoArea()) is to be copied from it.

    It is drawn across the window's full width. JUCE's renderer cuts a shape
    at the right edge of the area being drawn slightly differently from where
    the shape would go on (a pixel's coverage may differ by 1/256), so the
    badge and the rim, which run on past the corner, are cut only where the
    window itself ends, as in a drawing of the whole window.
*/
class HeaderCornerLayer : public CachedLayer
{
public:
    explicit HeaderCornerLayer (bool generating);

    /** The stars are laid out over the window's size. */
    void setWindow (int width, int height, const juce::Image& logo);

private:
    void render (juce::Graphics&) const override;

    const bool generating;
    juce::Image logo;
    int windowWidth = 0, windowHeight = 0;
};
