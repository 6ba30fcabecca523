// The window's surface as it keeps it between repaints (a picture made of cached
// layers, redrawn part by part as the state changes), against the same surface
// drawn in one pass of every step.

#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "editor/GeneratorSurface.h"
#include "editor/SurfaceDrawing.h"

#include <functional>

using namespace editortest;

namespace
{
    // The name only labels failure messages. The flag stands beside the state because it also
    // decides the window's height, and with it which neighbouring steps can be compared pixel by
    // pixel.
    struct Shown
    {
        const char* name;
        SurfaceState state;
        bool presetsShown;
    };

    // Shown and target time start equal; whatever isn't set here keeps the default of
    // SurfaceState.
    SurfaceState idleAt (const Timecode& time)
    {
        SurfaceState state;
        state.shownTime = state.targetTime = time;
        state.hostSampleRate = 48000.0;
        return state;
    }

    // Works on a copy, so the caller has to assign the result back. The target time stays as it
    // was, which lets the shown time run away from it.
    SurfaceState sending (SurfaceState state, const Timecode& time)
    {
        state.generating = true;
        state.shownTime = time;
        return state;
    }

    /** A session's worth of states, each differing from the one before in a
        few things, the way the window sees them tick by tick.
    */
    std::vector<Shown> session()
    {
        // Each push_back stores a copy of the state, so later edits leave earlier steps alone. The
        // order matters: the second test compares neighbours, and a step added here must change at
        // least one pixel against the step before it unless it flips presetsShown.
        std::vector<Shown> steps;
        auto state = idleAt ({5, 0, 0, 0});
        steps.push_back ({"idle", state, false});

        state = sending (state, {5, 0, 0, 1});
        steps.push_back ({"running", state, false});
        state = sending (state, {5, 0, 1, 0});
        steps.push_back ({"next second", state, false});
        // Frame 24 is the last one of a second at 25 fps, so the next step, 14:00:00:00, is a
        // single frame later and carries through frames, seconds, minutes and hours at once.
        state = sending (state, {13, 59, 59, 24});
        steps.push_back ({"jump", state, false});
        state = sending (state, {14, 0, 0, 0});
        steps.push_back ({"next hour", state, false});

        // Another rate chosen: the hint at once, the display and hands from the next frame.
        const TimecodeFormat dropFrame{FrameRate::fps29_97, true};
        state.chosenFormat = dropFrame;
        steps.push_back ({"29.97 DF chosen", state, false});
        state.format = dropFrame;
        state = sending (state, {14, 0, 0, 1});
        steps.push_back ({"first frame at 29.97 DF", state, false});
        // Drop-frame counting leaves out labels 00 and 01 at the start of a minute, except in
        // every tenth minute. That makes 14:01:00:02 the first label of this minute.
        state = sending (state, {14, 1, 0, 2});
        steps.push_back ({"past the frames drop-frame leaves out", state, false});
        state = sending (state, {14, 1, 0, 29});
        steps.push_back ({"frame 29", state, false});
        // Label 14:01:00:29 exists at both rates, so the time can stay and only the format differs
        // from the step before.
        state.chosenFormat = state.format = {FrameRate::fps30, false};
        steps.push_back ({"30 fps, the same label", state, false});
        state.chosenFormat = state.format = {FrameRate::fps23_976, false};
        // Frames end at 23 for this rate, so the time has to move together with the format; the 29
        // shown before would be out of range.
        state = sending (state, {14, 1, 0, 23});
        steps.push_back ({"23.976", state, false});
        state.chosenFormat = state.format = {};
        state = sending (state, {14, 0, 0, 0});
        steps.push_back ({"back to 25 fps", state, false});

        state.rateMismatch = true;
        steps.push_back ({"rate mismatch", state, false});
        state.hostSampleRate = 44100.0;
        steps.push_back ({"host rate", state, false});
        state.standalone = true;
        steps.push_back ({"standalone", state, false});
        state.rateMismatch = false;
        steps.push_back ({"standalone without mismatch", state, false});
        state.awaitedAudioDevice = "JACK \"system\"";
        steps.push_back ({"audio device gone", state, false});
        state.awaitedAudioDevice = "ALSA \"a USB interface with a long name, hw:3,0\"";
        steps.push_back ({"another device awaited", state, false});
        state.awaitedAudioDevice.clear();
        steps.push_back ({"audio device back", state, false});

        state.preset = 12;
        // Only the target moves to 09:45:30:12. The state is still generating, so the shown time
        // stays at 14:00:00:00.
        state.targetTime = {9, 45, 30, 12};
        steps.push_back ({"preset selected", state, false});
        // The same state again with the flag flipped: the window grows while nothing in the state
        // changes.
        steps.push_back ({"presets shown", state, true});
        // Only the chosen format changes here; the running format keeps its default.
        state.chosenFormat = dropFrame;
        steps.push_back ({"preset line in drop-frame", state, true});
        state.chosenFormat = {};
        steps.push_back ({"preset line at 25 fps", state, true});

        state.generating = false;
        // Once stopped, the display falls back from the running time to the target, 09:45:30:12.
        state.shownTime = state.targetTime;
        steps.push_back ({"stopped", state, true});
        state.targetTime = state.shownTime = {23, 59, 59, 24};
        state.preset = 127;
        steps.push_back ({"last preset", state, true});
        state.preset = 0;
        state.hostSampleRate = 0.0;
        steps.push_back ({"manual, not prepared", state, true});

        // Timeline mode in a host: the line under the display, and the time at
        // the play head whether LTC runs or not.
        state.hostSampleRate = 48000.0;
        state.standalone = false;
        steps.push_back ({"in a host", state, true});
        // Both flags go up together, while the shown time is still the target, 23:59:59:24.
        state.timeline = state.noTimelinePosition = true;
        steps.push_back ({"timeline without a position", state, true});
        state.noTimelinePosition = false;
        state.shownTime = {13, 30, 42, 17};
        steps.push_back ({"timeline parked", state, true});
        state = sending (state, {13, 30, 42, 18});
        steps.push_back ({"timeline playing", state, true});
        state.generating = false;
        state.shownTime = {2, 0, 0, 0};
        steps.push_back ({"located while stopped", state, true});
        state.noTimelinePosition = true;
        // Without a position the display returns to the target, which has been 23:59:59:24 since
        // the last preset.
        state.shownTime = state.targetTime;
        steps.push_back ({"position lost", state, true});
        // This gives the same state as the step "in a host", so anything kept from the timeline
        // steps in between has to disappear again.
        state.timeline = state.noTimelinePosition = false;
        steps.push_back ({"notes mode again", state, true});
        steps.push_back ({"presets hidden", state, false});
        return steps;
    }

    juce::Image painted (float scale, int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        // The image is sized in physical pixels, so 900 by 500 at scale 1.5 becomes 1350 by 750,
        // while the transform lets paint work in window coordinates. Clearing it first makes a
        // spot left unpainted come out black instead of undefined.
        juce::Image image (juce::Image::RGB, juce::roundToInt ((float)width * scale),
                           juce::roundToInt ((float)height * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
        return image;
    }

    // Stops at the first difference, row by row from the top. It walks the bounds of the expected
    // image, so both must have the same size, as two calls of painted with equal arguments give.
    testing::AssertionResult samePixels (const juce::Image& actual, const juce::Image& expected)
    {
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return testing::AssertionFailure()
                           << "(" << x << ", " << y << ") is " << actual.getPixelAt (x, y).toDisplayString (true)
                           << ", one pass gives " << expected.getPixelAt (x, y).toDisplayString (true);

        return testing::AssertionSuccess();
    }

    struct SurfaceAtScale : testing::TestWithParam<float>
    {
    };

    TEST_P (SurfaceAtScale, EveryStateOfASessionIsDrawnAsOnePassWouldDrawIt)
    {
        const auto scale = GetParam();
        const auto logo = juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize);
        GeneratorSurface surface; // one for the whole session, as a window keeps it

        for (const auto& step : session())
        {
            // The height follows the flag, so the one surface also has to cope with its window
            // changing between 500 and 670 in mid-session.
            const GeneratorSurface::Window window{900, step.presetsShown ? 670 : 500, step.presetsShown, logo};
            // The target image is new for each step, so the surface must fill all of it; only what
            // it holds itself comes from earlier steps. A layer left stale shows up here as a
            // differing pixel.
            const auto kept = painted (scale, window.width, window.height,
                                       [&] (juce::Graphics& g) { surface.paint (g, step.state, window); });
            const auto onePass = painted (scale, window.width, window.height,
                                          [&] (juce::Graphics& g) {
                                              SurfaceDrawing::drawSurface (g, step.state, window.width, window.height,
                                                                           window.presetsShown, logo);
                                          });

            // EXPECT lets the session go on after a mismatch, so one run names each step that
            // differs.
            EXPECT_TRUE (samePixels (kept, onePass)) << step.name;
        }
    }

    std::string scaleName (const testing::TestParamInfo<float>& info)
    {
        // Test names may not contain a dot, so the scale is multiplied by ten: 1.5 becomes
        // Scale15.
        return "Scale" + std::to_string ((int)(info.param * 10.0f));
    }

    // 1.5 is drawn directly: a picture would have to be resampled.
    INSTANTIATE_TEST_SUITE_P (GeneratorSurface, SurfaceAtScale, testing::Values (1.0f, 2.0f, 1.5f), scaleName);

    //==============================================================================
    TEST (GeneratorSurface, RepaintsExactlyWhereTheStateDiffers)
    {
        const auto steps = session();
        const auto logo = juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize);

        for (size_t i = 1; i < steps.size(); ++i)
        {
            if (steps[i].presetsShown != steps[i - 1].presetsShown)
                continue; // a new size repaints everything

            const auto& before = steps[i - 1];
            const auto& after = steps[i];
            // Drawn in one pass, so no cached layer can influence the result, and at scale 1, so
            // that pixel positions can be looked up directly in the areas.
            const auto draw = [&logo] (const Shown& shown)
            {
                const auto height = shown.presetsShown ? 670 : 500;
                return painted (1.0f, 900, height,
                                [&] (juce::Graphics& g) {
                                    SurfaceDrawing::drawSurface (g, shown.state, 900, height, shown.presetsShown, logo);
                                });
            };

            const auto a = draw (before), b = draw (after);
            const auto areas = GeneratorSurface::areasThatDiffer (before.state, after.state);
            int changed = 0;

            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    {
                        ++changed;
                        // ASSERT ends the test at the first stray pixel; otherwise a single missed
                        // area could report thousands of them.
                        ASSERT_TRUE (areas.containsPoint ({x, y}))
                            << after.name << ": (" << x << ", " << y << ") changed outside the areas repainted";
                    }

            // Guards against an empty pass: if two neighbours looked the same, the loop above
            // would have checked nothing.
            EXPECT_GT (changed, 0) << after.name;
        }

        // The opposite case: a state compared with itself must ask for no repaint.
        EXPECT_TRUE (GeneratorSurface::areasThatDiffer (steps[3].state, steps[3].state).isEmpty());
    }
} // namespace
