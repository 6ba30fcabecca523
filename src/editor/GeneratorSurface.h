#pragma once

#include "HeaderCornerLayer.h"
#include "StaticSurfaceLayer.h"
#include "SurfaceState.h"

/** The generator window's own surface, kept as a picture at the display's
    resolution: a repaint copies the part of it that the repaint covers.

    When the state shown changes, only the parts of the picture that show it
    are drawn again, each over the cached layers beneath it and whole, so that
    the picture is always pixel for pixel what drawing every step in one pass
    would give (SurfaceDrawing::drawSurface()), and so is any part copied from it.
*/
class GeneratorSurface
{
public:
    struct Window
    {
        int width = 0, height = 0;
        bool presetsShown = false;
        juce::Image logo;
    };

    /** Paints the surface, showing that state, wherever the context is clipped to. */
    void paint (juce::Graphics&, const SurfaceState&, const Window&);

    /** Where the window's pixels differ between the two states. */
    static juce::RectangleList<int> areasThatDiffer (const SurfaceState& before, const SurfaceState& after);

private:
    enum class Part
    {
        corner,
        rateLines,
        hands,
        timeDisplay,
        runStatus,
        timelineLine,
        hints,
        activePresetLine
    };

    struct Differences
    {
        bool generating, rateLines, time, timelineLine, hints, activePresetLine;

        bool any() const noexcept
        {
            return generating || rateLines || time || timelineLine || hints || activePresetLine;
        }
    };

    static Differences compare (const SurfaceState&, const SurfaceState&);

    void bringPictureUpToDate (float scale, const SurfaceState&, const Window&);
    void drawPart (juce::Graphics&, Part, const SurfaceState&, const Window&);

    /** Draws the part only where the areas (window coordinates) lie. */
    void drawPartWithin (juce::Graphics&, Part, const juce::RectangleList<int>&, const SurfaceState&, const Window&);
    HeaderCornerLayer& cornerFor (const SurfaceState&);

    StaticSurfaceLayer staticLayer;
    HeaderCornerLayer idleCorner{false};
    HeaderCornerLayer runningCorner{true};

    juce::Image picture;
    float pictureScale = 0.0f;
    Window pictureWindow;
    SurfaceState pictureState;
};
