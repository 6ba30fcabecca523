#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The product's mark: an amber dial ring around a "T" whose crossbar is a
    stretch of biphase-mark signal and whose stem hangs from the signal's
    middle like a clock hand pointing at six.

    Everything is drawn by JUCE's software renderer from fixed numbers, with no
    text, so one build always makes the same pixels.
*/
namespace ToviMark
{
    inline constexpr int logoWidth = 738;
    inline constexpr int logoHeight = 719;
    inline constexpr std::array<int, 4> appIconSizes { 16, 32, 48, 256 };

    /** The logo on a transparent background, logoWidth x logoHeight. The window
        shows it about 5.4 times smaller, so its edges are softened to survive
        that bilinear reduction.
    */
    juce::Image renderLogo();

    /** The application icon on its rounded tile, size x size. The small sizes are
        drawn on the pixel grid with fewer details rather than shrunk.
    */
    juce::Image renderAppIcon (int size);
} // namespace ToviMark
