#include "ToviMark.h"

#include <cmath>
#include <cstring>

namespace
{
    namespace Palette
    {
        const juce::Colour orange { 0xffff9426 };
        const juce::Colour gold { 0xffffcf39 };
        const juce::Colour cyan { 0xff53ddef };
        const juce::Colour pink { 0xffff497f };
        const juce::Colour dialLight { 0xff2d4670 };
        const juce::Colour night { 0xff0c132a };
        const juce::Colour tick { 0xffe8f1ff };
    } // namespace Palette

    /** The mark's proportions, in units of the ring's outer radius about its centre
        (y grows downwards). Features whose size is 0 are left out.
    */
    struct MarkStyle
    {
        float ringInner = 0.0f;

        // The signal across the top of the "T": its level in each half-bit cell, 'H' or 'L'.
        const char* cells = "";
        float cellWidth = 0.0f;
        float armExtension = 0.0f; // how much further out the first and last levels run
        float signalHigh = 0.0f;
        float signalLow = 0.0f;
        float signalStroke = 0.0f;
        float signalGlow = 0.0f;

        // The stem starts at the signal's low level; without a tip radius it is a plain bar.
        float stemTopHalfWidth = 0.0f;
        float stemTipRadius = 0.0f;
        float stemBottom = 0.0f;

        // Ticks at 3, 6 and 9 o'clock, measured in from the ring.
        float tickWidth = 0.0f;
        float tickLength = 0.0f;
        float tickGap = 0.0f;
        bool roundTickEnds = false;
        bool hourDots = false;

        float liveDotDistance = 0.0f;
        float liveDotRadius = 0.0f;
    };

    constexpr float logoRadius = 324.0f;
    constexpr float logoSoftening = 1.5f;

    MarkStyle detailedMark()
    {
        MarkStyle s;
        s.ringInner = 0.845f;
        // Bits 0 1 0 1 0 in biphase mark: a level change at every bit start and one more
        // in the middle of each 1. Symmetric, with the long low in the middle for the stem.
        s.cells = "HHLHLLHLHH";
        s.cellWidth = 0.128f;
        s.signalHigh = -0.42f;
        s.signalLow = -0.18f;
        s.signalStroke = 0.085f;
        s.signalGlow = 0.09f;
        s.stemTopHalfWidth = s.cellWidth + 0.5f * s.signalStroke; // spans the trough exactly
        s.stemTipRadius = 0.125f;
        s.stemBottom = 0.60f;
        s.tickWidth = 0.06f;
        s.tickLength = 0.11f;
        s.tickGap = 0.07f;
        s.roundTickEnds = true;
        s.hourDots = true;
        s.liveDotDistance = 0.72f;
        s.liveDotRadius = 0.055f;
        return s;
    }

    // The small marks are laid out on the pixel grid (written as pixels / radius):
    // strokes and ticks cover whole rows and columns, so they stay sharp.
    MarkStyle markForIcon48()
    {
        constexpr float r = 24.0f;
        MarkStyle s;
        s.ringInner = 19.5f / r;
        s.cells = "HLHLLHLH"; // bits 1 0 1, four pixels a cell
        s.cellWidth = 4.0f / r;
        s.signalHigh = -9.0f / r;
        s.signalLow = -4.0f / r;
        s.signalStroke = 2.0f / r;
        s.stemTopHalfWidth = 5.0f / r;
        s.stemTipRadius = 3.0f / r;
        s.stemBottom = 13.0f / r;
        s.tickWidth = 2.0f / r;
        s.tickLength = 3.0f / r;
        s.tickGap = 1.5f / r;
        s.liveDotDistance = 16.0f / r;
        s.liveDotRadius = 2.0f / r;
        return s;
    }

    MarkStyle markForIcon32()
    {
        constexpr float r = 16.0f;
        MarkStyle s;
        s.ringInner = 13.0f / r;
        s.cells = "HLLH"; // just the trough the stem hangs from
        s.cellWidth = 3.0f / r;
        s.armExtension = 3.0f / r;
        s.signalHigh = -6.0f / r;
        s.signalLow = -2.0f / r;
        s.signalStroke = 2.0f / r;
        s.stemTopHalfWidth = 4.0f / r;
        s.stemTipRadius = 2.5f / r;
        s.stemBottom = 10.0f / r;
        s.liveDotDistance = 10.0f / r;
        s.liveDotRadius = 1.25f / r;
        return s;
    }

    MarkStyle markForIcon16()
    {
        // Only the ring and a plain "T": the signal's steps would be a blur at this size.
        constexpr float r = 8.0f;
        MarkStyle s;
        s.ringInner = 6.25f / r;
        s.cells = "HH";
        s.cellWidth = 2.0f / r;
        s.armExtension = 2.0f / r;
        s.signalHigh = -3.0f / r;
        s.signalLow = -3.0f / r;
        s.signalStroke = 2.0f / r;
        s.stemTopHalfWidth = 1.0f / r;
        s.stemBottom = 5.0f / r;
        return s;
    }

    juce::Path signalPath (const MarkStyle& style)
    {
        const auto numCells = (int) std::strlen (style.cells);
        const auto left = -0.5f * style.cellWidth * (float) numCells;
        auto levelOf = [&style] (int cell) { return style.cells[cell] == 'H' ? style.signalHigh : style.signalLow; };

        juce::Path p;
        p.startNewSubPath (left - style.armExtension, levelOf (0));

        for (int cell = 0; cell < numCells; ++cell)
        {
            const auto x = left + style.cellWidth * (float) (cell + 1);
            const auto isLast = cell + 1 == numCells;
            p.lineTo (isLast ? x + style.armExtension : x, levelOf (cell));

            if (! isLast && style.cells[cell + 1] != style.cells[cell])
                p.lineTo (x, levelOf (cell + 1));
        }

        return p;
    }

    void drawMark (juce::Graphics& g, juce::Point<float> centre, float radius, const MarkStyle& style)
    {
        const auto toDevice = juce::AffineTransform::scale (radius).translated (centre);
        auto at = [&] (float x, float y) { return centre + juce::Point<float> (x, y) * radius; };
        auto disc = [] (float x, float y, float r)
        {
            juce::Path p;
            p.addEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
            return p;
        };

        // Dial face, lit from above. It reaches under the ring so no seam shows.
        g.setGradientFill (
            juce::ColourGradient (Palette::dialLight, at (0.0f, -0.9f), Palette::night, at (0.0f, 0.9f), false));
        g.fillPath (disc (0.0f, 0.0f, 0.5f * (1.0f + style.ringInner)), toDevice);

        auto ring = disc (0.0f, 0.0f, 1.0f);
        ring.addPath (disc (0.0f, 0.0f, style.ringInner));
        ring.setUsingNonZeroWinding (false);
        g.setGradientFill (
            juce::ColourGradient (Palette::gold, at (-0.5f, -0.9f), Palette::orange, at (0.5f, 0.9f), false));
        g.fillPath (ring, toDevice);

        const auto tickOuter = style.ringInner - style.tickGap;
        const auto tickMiddle = tickOuter - 0.5f * style.tickLength;

        if (style.tickWidth > 0.0f)
        {
            g.setColour (Palette::tick);

            for (auto quarter : { 1, 2, 3 })
            {
                juce::Path tick;
                tick.addRoundedRectangle (-0.5f * style.tickWidth, -tickOuter, style.tickWidth, style.tickLength,
                                          style.roundTickEnds ? 0.5f * style.tickWidth : 0.0f);
                const auto turn = juce::AffineTransform::rotation ((float) quarter * juce::MathConstants<float>::halfPi);
                g.fillPath (tick, turn.followedBy (toDevice));
            }
        }

        // The upper hours are left to the signal.
        if (style.hourDots)
        {
            g.setColour (Palette::dialLight.brighter (0.6f));

            for (auto hour : { 4, 5, 7, 8 })
            {
                const auto angle = (float) hour / 6.0f * juce::MathConstants<float>::pi;
                g.fillPath (disc (tickMiddle * std::sin (angle), -tickMiddle * std::cos (angle), 0.032f), toDevice);
            }
        }

        // Twelve o'clock carries the red "live" light.
        if (style.liveDotRadius > 0.0f)
        {
            g.setColour (Palette::pink);
            g.fillPath (disc (0.0f, -style.liveDotDistance, style.liveDotRadius), toDevice);
        }

        // Stem: hangs from the signal's low middle and narrows like a clock hand pointing at six.
        {
            juce::Path stem;

            if (style.stemTipRadius > 0.0f)
            {
                const auto tipCentre = style.stemBottom - style.stemTipRadius;
                stem.startNewSubPath (-style.stemTopHalfWidth, style.signalLow);
                stem.lineTo (style.stemTopHalfWidth, style.signalLow);
                stem.lineTo (style.stemTipRadius, tipCentre);
                stem.addCentredArc (0.0f, tipCentre, style.stemTipRadius, style.stemTipRadius, 0.0f,
                                    juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi * 1.5f);
                stem.closeSubPath();
            }
            else
            {
                stem.addRectangle (-style.stemTopHalfWidth, style.signalLow, 2.0f * style.stemTopHalfWidth,
                                   style.stemBottom - style.signalLow);
            }

            g.setGradientFill (juce::ColourGradient (Palette::gold, at (0.0f, style.signalLow), Palette::orange,
                                                     at (0.0f, style.stemBottom), false));
            g.fillPath (stem, toDevice);
        }

        {
            auto signal = signalPath (style);
            signal.applyTransform (toDevice);
            juce::Path stroke;
            juce::PathStrokeType (style.signalStroke * radius, juce::PathStrokeType::mitered,
                                  juce::PathStrokeType::butt)
                .createStrokedPath (stroke, signal);

            if (style.signalGlow > 0.0f)
                juce::DropShadow (Palette::cyan.withAlpha (0.7f), juce::roundToInt (style.signalGlow * radius), {})
                    .drawForPath (g, stroke);

            g.setColour (Palette::cyan);
            g.fillPath (stroke);
        }
    }

    juce::Image blankImage (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }
} // namespace

namespace ToviMark
{
    juce::Image renderLogo()
    {
        auto image = blankImage (logoWidth, logoHeight);

        {
            juce::Graphics g (image);
            drawMark (g, { logoWidth * 0.5f, logoHeight * 0.5f }, logoRadius, detailedMark());
        }

        // The window draws the logo 5.4 times smaller with bilinear sampling, which
        // reads only 2 x 2 source pixels per screen pixel: without soft edges the
        // ring would come out as a staircase.
        // The mark keeps clear of the edges, so the kernel can stay clear of them
        // too: JUCE's kernel forms pixel addresses outside the image at its borders.
        constexpr int kernelSize = 7;
        juce::ImageConvolutionKernel softening (kernelSize);
        softening.createGaussianBlur (logoSoftening);
        softening.applyToImage (image, image, image.getBounds().reduced (kernelSize / 2));
        return image;
    }

    juce::Image renderAppIcon (int size)
    {
        auto image = blankImage (size, size);
        juce::Graphics g (image);
        const auto half = (float) size * 0.5f;

        if (size <= 16)
            drawMark (g, { half, half }, half, markForIcon16());
        else if (size <= 32)
            drawMark (g, { half, half }, half, markForIcon32());
        else if (size <= 48)
            drawMark (g, { half, half }, half, markForIcon48());
        else
            drawMark (g, { half, half }, half - 1.0f, detailedMark());

        return image;
    }
} // namespace ToviMark
