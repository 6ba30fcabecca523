#include "GeneratorSurface.h"

#include "DevicePicture.h"
#include "SurfaceDrawing.h"

#include <cmath>

namespace
{
    bool sameWindow (const GeneratorSurface::Window& a, const GeneratorSurface::Window& b)
    {
        return a.width == b.width && a.height == b.height && a.presetsShown == b.presetsShown && a.logo == b.logo;
    }

    /** The rows of the rate lines across the whole window. Drawn as a band, no
        shape is cut at a side, where JUCE's renderer would cut it slightly
        differently from a drawing of the whole window.
    */
    juce::Rectangle<int> rateLinesBand (int windowWidth)
    {
        const auto lines = SurfaceDrawing::rateLinesArea();
        return {0, lines.getY(), windowWidth, lines.getHeight()};
    }
} // namespace

//==============================================================================
GeneratorSurface::Differences GeneratorSurface::compare (const SurfaceState& a, const SurfaceState& b)
{
    const bool otherRate = a.chosenFormat != b.chosenFormat;

    return {a.generating != b.generating,
            a.hostSampleRate != b.hostSampleRate || a.rateMismatch != b.rateMismatch || a.standalone != b.standalone ||
                a.awaitedAudioDevice != b.awaitedAudioDevice,
            a.shownTime != b.shownTime || a.format != b.format,
            a.timeline != b.timeline || a.noTimelinePosition != b.noTimelinePosition, otherRate,
            a.preset != b.preset || (b.preset > 0 && (a.targetTime != b.targetTime || otherRate))};
}

juce::RectangleList<int> GeneratorSurface::areasThatDiffer (const SurfaceState& before, const SurfaceState& after)
{
    using namespace SurfaceDrawing;
    const auto differences = compare (before, after);
    juce::RectangleList<int> areas;

    if (differences.generating)
    {
        areas.add (glowAndLogoArea());
        areas.add (runStatusArea());
    }

    if (differences.rateLines)
        areas.add (rateLinesArea());

    if (differences.time)
    {
        areas.add (movedHandAreas (before.shownTime, before.format, after.shownTime, after.format));
        areas.add (changedTimeDisplayAreas (before.shownTime, before.format, after.shownTime, after.format));
    }

    if (differences.timelineLine)
        areas.add (timelineLineArea());

    // The hint lies under the end of the active-preset line, which is drawn
    // again over it.
    if (differences.hints)
    {
        areas.add (hintsArea());
        areas.add (activePresetLineArea());
    }

    if (differences.activePresetLine)
        areas.add (activePresetLineArea());

    return areas;
}

//==============================================================================
void GeneratorSurface::paint (juce::Graphics& g, const SurfaceState& state, const Window& window)
{
    if (window.width <= 0 || window.height <= 0)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // A picture at a scale that is no whole number would be resampled on its
    // way to the screen: there the surface is drawn directly instead.
    if (scale < 1.0f || scale != std::round (scale))
    {
        SurfaceDrawing::drawSurface (g, state, window.width, window.height, window.presetsShown, window.logo);
        return;
    }

    bringPictureUpToDate (scale, state, window);
    drawDevicePicture (g, picture, {window.width, window.height}, (int)scale);
}

void GeneratorSurface::bringPictureUpToDate (float scale, const SurfaceState& state, const Window& window)
{
    staticLayer.setWindow (window.width, window.height, window.presetsShown, state.chosenFormat);
    idleCorner.setWindow (window.width, window.height, window.logo);
    runningCorner.setWindow (window.width, window.height, window.logo);

    const bool whole = picture.isNull() || scale != pictureScale || !sameWindow (window, pictureWindow);
    const auto differences = compare (pictureState, state);

    if (!whole && !differences.any())
        return;

    if (whole)
    {
        const auto factor = (int)scale;
        picture = juce::Image (juce::Image::RGB, window.width * factor, window.height * factor, false);
        pictureScale = scale;
        pictureWindow = window;
    }

    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));

    if (whole)
        staticLayer.draw (g);

    // Each part whole, over what lies beneath it; the parts may overlap, and
    // each gives the final pixels of all of its area.
    if (whole || differences.generating)
    {
        drawPart (g, Part::corner, state, window);
        drawPart (g, Part::runStatus, state, window);
    }

    if (whole || differences.rateLines)
        drawPart (g, Part::rateLines, state, window);

    if (whole)
    {
        drawPart (g, Part::hands, state, window);
        drawPart (g, Part::timeDisplay, state, window);
    }
    else if (differences.time)
    {
        // Only where the hands moved, in one box. JUCE's renderer lays out a
        // shape over the bounds of the clip, and where the clip's right side
        // cuts it, it comes out a level different in its edge pixels; so the
        // box reaches to the right side of the hands' whole area, which no
        // shape drawn there leaves. The display changes with every frame, only
        // in the characters that changed, cut between glyphs, where no ink lies.
        const auto& was = pictureState;
        const auto moved =
            SurfaceDrawing::movedHandAreas (was.shownTime, was.format, state.shownTime, state.format).getBounds();

        if (!moved.isEmpty())
        {
            juce::RectangleList<int> handsBox (moved.withRight (SurfaceDrawing::handsArea().getRight()));
            drawPartWithin (g, Part::hands, handsBox, state, window);
        }

        drawPartWithin (
            g, Part::timeDisplay,
            SurfaceDrawing::changedTimeDisplayAreas (was.shownTime, was.format, state.shownTime, state.format), state,
            window);
    }

    if (whole || differences.timelineLine)
        drawPart (g, Part::timelineLine, state, window);

    if (differences.hints && !whole)
        drawPart (g, Part::hints, state, window);

    if (whole || differences.activePresetLine || differences.hints)
        drawPart (g, Part::activePresetLine, state, window);

    pictureState = state;
}

void GeneratorSurface::drawPartWithin (juce::Graphics& g, Part part, const juce::RectangleList<int>& areas,
                                       const SurfaceState& state, const Window& window)
{
    if (areas.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);

    if (g.reduceClipRegion (areas))
        drawPart (g, part, state, window);
}

HeaderCornerLayer& GeneratorSurface::cornerFor (const SurfaceState& state)
{
    return state.generating ? runningCorner : idleCorner;
}

void GeneratorSurface::drawPart (juce::Graphics& g, Part part, const SurfaceState& state, const Window& window)
{
    using namespace SurfaceDrawing;
    const juce::Graphics::ScopedSaveState saved (g);

    switch (part)
    {
        case Part::corner:
            g.reduceClipRegion (glowAndLogoArea());
            cornerFor (state).draw (g);
            break;

        case Part::rateLines:
            // Rarely drawn, and lying over the glow and under the display
            // panel's edge: every step, in its rows.
            g.reduceClipRegion (rateLinesBand (window.width));
            drawSurface (g, state, window.width, window.height, window.presetsShown, window.logo);
            break;

        case Part::hands:
            // The hands never reach the corner, but their area does.
            g.reduceClipRegion (handsArea());
            staticLayer.draw (g);
            {
                const juce::Graphics::ScopedSaveState inCorner (g);
                if (g.reduceClipRegion (glowAndLogoArea()))
                    cornerFor (state).draw (g);
            }
            drawHands (g, state.shownTime, state.format);
            drawHub (g);
            break;

        case Part::timeDisplay:
            g.reduceClipRegion (timeDisplayArea());
            staticLayer.draw (g);
            drawTimeDisplay (g, state.shownTime, state.format);
            break;

        case Part::runStatus:
            g.reduceClipRegion (runStatusArea());
            staticLayer.draw (g);
            drawRunStatus (g, state.generating);
            break;

        case Part::timelineLine:
            g.reduceClipRegion (timelineLineArea());
            staticLayer.draw (g);
            drawTimelineLine (g, state);
            break;

        case Part::hints:
            // Only the static layer lies there, and over its end the
            // active-preset line, which is drawn after this.
            g.reduceClipRegion (hintsArea());
            staticLayer.draw (g);
            break;

        case Part::activePresetLine:
            g.reduceClipRegion (activePresetLineArea());
            staticLayer.draw (g);
            drawActivePresetLine (g, state);
            break;
    }
}
