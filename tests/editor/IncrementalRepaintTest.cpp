// The window as its repaints leave it, compared with the window painted afresh.
//
// The window sits on an in-memory peer that collects repaint() areas and paints
// them as JUCE's X11 peer does (OffscreenWindow). After every tick of a scripted
// session, what the incremental repaints left on its screen must be every pixel
// of a fresh paint of the whole window, at display scales 1 and 2.

#include "EditorTestSupport.h"
#include "OffscreenWindow.h"

#include "BinaryData.h"
#include "editor/SurfaceDrawing.h"

using namespace editortest;

namespace
{
    std::string scaleName (const testing::TestParamInfo<double>& info)
    {
        return "Scale" + std::to_string ((int)info.param);
    }

    class IncrementalRepaint : public testing::TestWithParam<double>
    {
    protected:
        void SetUp() override
        {
            const std::pair<int, Timecode> slots[] = {{3, {1, 0, 0, 0}}, {12, {9, 45, 30, 12}}, {45, {23, 59, 59, 24}}};

            for (const auto& [number, time] : slots)
            {
                rig.setPointIn (time);
                rig.processor.savePointInToPreset (number);
            }

            rig.setPointIn ({5, 0, 0, 0});
            rig.openEditor();
            ASSERT_TRUE (rig.parts.complete);
            window = std::make_unique<OffscreenWindow> (*rig.editor, GetParam());
        }

        void TearDown() override { window.reset(); }

        /** Runs audio until the processor publishes the next frame, as the
            audio thread would between two ticks.
        */
        void sendFrames (int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto before = rig.processor.getShownFrameNumber();

                for (int block = 0; block < 10 && rig.processor.getShownFrameNumber() == before; ++block)
                    rig.processBlock();
            }
        }

        /** One refresh tick, then the repaint it asked for. */
        juce::RectangleList<int> tickAndRepaint()
        {
            rig.tick();
            return window->flush();
        }

        testing::AssertionResult screenIsAFreshPaint (const juce::String& step)
        {
            const auto& screen = window->screen();
            const auto fresh = window->paintedAfresh();

            if (screen.getBounds() != fresh.getBounds())
                return testing::AssertionFailure()
                       << step << ": the screen is " << screen.getBounds().toString().toStdString();

            int differing = 0;
            juce::Point<int> first;

            for (int y = 0; y < fresh.getHeight(); ++y)
                for (int x = 0; x < fresh.getWidth(); ++x)
                    if (screen.getPixelAt (x, y) != fresh.getPixelAt (x, y) && differing++ == 0)
                        first = {x, y};

            if (differing == 0)
                return testing::AssertionSuccess();

            const auto name =
                "incremental-x" + juce::String ((int)GetParam()) + "-" + step.replaceCharacters (" :", "--");
            savePicture (screen, name + "-screen");
            savePicture (fresh, name + "-fresh");
            return testing::AssertionFailure()
                   << step << ": " << differing << " pixels differ, the first at " << first.toString() << " ("
                   << screen.getPixelAt (first.x, first.y).toDisplayString (true) << " instead of "
                   << fresh.getPixelAt (first.x, first.y).toDisplayString (true) << ")";
        }

        /** Outside the child controls the window shows what one pass of drawing
            shows for the processor's state as it is now.
        */
        testing::AssertionResult windowShowsTheProcessor (const juce::String& step)
        {
            const auto scale = GetParam();
            const auto fresh = window->paintedAfresh();
            auto& editor = *rig.editor;

            juce::Image expected (juce::Image::ARGB, fresh.getWidth(), fresh.getHeight(), true);
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale ((float)scale));
                SurfaceDrawing::drawSurface (
                    g, readSurfaceState (rig.processor), editor.getWidth(), editor.getHeight(),
                    editor.getHeight() == GeneratorEditor::heightWithPresets,
                    juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize));
            }

            juce::RectangleList<int> children;

            for (const auto& child : visibleChildBounds (editor))
                children.add (child * scale);

            for (int y = 0; y < fresh.getHeight(); ++y)
                for (int x = 0; x < fresh.getWidth(); ++x)
                    if (!children.containsPoint ({x, y}) && fresh.getPixelAt (x, y) != expected.getPixelAt (x, y))
                        return testing::AssertionFailure()
                               << step << ": at (" << x << ", " << y << ") the window shows "
                               << fresh.getPixelAt (x, y).toDisplayString (true) << " instead of "
                               << expected.getPixelAt (x, y).toDisplayString (true);

            return testing::AssertionSuccess();
        }

        EditorRig rig{48000.0, juce::AudioProcessor::wrapperType_VST3};
        std::unique_ptr<OffscreenWindow> window;
    };

    TEST_P (IncrementalRepaint, EveryTickOfASessionLeavesAFreshPaint)
    {
        auto& parts = rig.parts;
        const auto step = [this] (const juce::String& name)
        {
            tickAndRepaint();
            EXPECT_TRUE (screenIsAFreshPaint (name));
            EXPECT_TRUE (windowShowsTheProcessor (name));
        };

        step ("idle");
        EXPECT_TRUE (tickAndRepaint().isEmpty()) << "an idle tick painted";

        rig.setPointIn ({13, 58, 59, 20});
        step ("Point IN from the host");

        // Frame by frame across 13:59:00:00, where the minute and the hour hand move too.
        rig.setParameter (ParamIds::run, 1.0f);

        for (int frame = 0; frame < 9; ++frame)
        {
            sendFrames (1);
            step ("running frame " + juce::String (frame));
        }

        EXPECT_TRUE (tickAndRepaint().isEmpty()) << "a tick without a new frame painted";

        sendFrames (3);
        step ("three frames in one tick");

        rig.setParameter (ParamIds::run, 0.0f);
        rig.processBlock();
        step ("stopped");

        // Across 14:00:00:00.
        rig.setPointIn ({13, 59, 59, 22});
        rig.setParameter (ParamIds::run, 1.0f);

        for (int frame = 0; frame < 5; ++frame)
        {
            sendFrames (1);
            step ("across the hour, frame " + juce::String (frame));
        }

        // At other rates the hint, the display's separator and the second hand follow.
        rig.setParameter (ParamIds::frameRate, (float) FrameRateChoice::fps29_97DropFrame);
        step ("29.97 DF chosen while running");
        sendFrames (1);
        step ("first frame at 29.97 DF");

        // Across 14:01:00;00, which drop-frame leaves out with 14:01:00;01.
        rig.setParameter (ParamIds::run, 0.0f);
        rig.processBlock();
        rig.setPointIn ({14, 0, 59, 28});
        rig.setParameter (ParamIds::run, 1.0f);

        for (int frame = 0; frame < 4; ++frame)
        {
            sendFrames (1);
            step ("across a drop-frame minute, frame " + juce::String (frame));
        }

        rig.setParameter (ParamIds::frameRate, (float) FrameRateChoice::fps30);
        sendFrames (1);
        step ("30 fps");

        rig.setParameter (ParamIds::preset, 12.0f);
        step ("preset 12 selected from outside");

        rig.setParameter (ParamIds::rateExpect, 1.0f);
        step ("rate warning");
        rig.setParameter (ParamIds::rateExpect, 0.0f);
        step ("rate warning gone");

        click (*parts.presets);
        step ("presets shown");
        click (*parts.nextPage);
        step ("page 2");

        rig.setParameter (ParamIds::preset, 45.0f);
        step ("preset 45 selected from outside");
        EXPECT_EQ (parts.page->getSelectedId(), 6);

        click (parts.tiles[2]->saveButton);
        step ("Point IN saved into preset 43");

        // Preset 45 holds frame 24, which 23.976 has not: the tile and the
        // active-preset line show frame 23.
        rig.setParameter (ParamIds::frameRate, (float) FrameRateChoice::fps23_976);
        step ("23.976 with the presets shown");
        rig.setParameter (ParamIds::frameRate, (float) FrameRateChoice::fps25);
        step ("back to 25 fps");

        rig.setParameter (ParamIds::run, 0.0f);
        rig.processBlock();
        step ("stopped again");

        click (*parts.presets);
        step ("presets hidden");
        EXPECT_TRUE (tickAndRepaint().isEmpty()) << "an idle tick painted";
    }

    // What the audio thread publishes in Timeline mode, set directly: the
    // window reads only these.
    TEST_P (IncrementalRepaint, EveryTickInTimelineModeLeavesAFreshPaint)
    {
        using TimelineState = GeneratorProcessor::TimelineState;
        const auto step = [this] (const juce::String& name)
        {
            tickAndRepaint();
            EXPECT_TRUE (screenIsAFreshPaint (name));
            EXPECT_TRUE (windowShowsTheProcessor (name));
        };
        const auto publish = [this] (bool sending, TimelineState state, int frameNumber)
        {
            rig.processor.isGenerating.store (sending);
            rig.processor.timelineState.store (state);
            rig.processor.displayTime.store (GeneratorProcessor::packShownTime (frameNumber, FrameRateChoice::fps25));
        };
        const auto at = [] (int h, int m, int s, int f) { return ((h * 60 + m) * 60 + s) * 25 + f; };

        step ("idle");
        publish (false, TimelineState::noPosition, at (5, 0, 0, 0));
        rig.setParameter (ParamIds::mode, (float)ModeChoice::timeline);
        step ("timeline mode without a position");

        publish (false, TimelineState::stopped, at (13, 58, 59, 22));
        step ("parked");

        for (int frame = 0; frame < 5; ++frame)
        {
            publish (true, TimelineState::playing, at (13, 58, 59, 23) + frame);
            step ("playing across the minute, frame " + juce::String (frame));
        }

        rig.setParameter (ParamIds::whileStopped, (float)WhileStoppedChoice::stillFrame);
        publish (true, TimelineState::stopped, at (13, 59, 0, 2));
        step ("still frame while stopped");
        publish (true, TimelineState::stopped, at (1, 0, 0, 0));
        step ("located while stopped");
        publish (true, TimelineState::playing, at (1, 0, 0, 1));
        step ("playing after the locate");

        rig.setParameter (ParamIds::frameRate, (float)FrameRateChoice::fps29_97DropFrame);
        step ("29.97 DF chosen while playing");

        rig.setParameter (ParamIds::preset, 12.0f);
        click (*rig.parts.presets);
        step ("preset 12 with the presets shown");

        publish (false, TimelineState::noPosition, at (1, 0, 0, 1));
        step ("position lost");

        rig.setParameter (ParamIds::mode, (float)ModeChoice::notes);
        step ("notes mode again");
        EXPECT_TRUE (tickAndRepaint().isEmpty()) << "an idle tick painted";
    }

    TEST_P (IncrementalRepaint, AFrameSentBetweenTickAndRepaintDoesNotTear)
    {
        rig.setParameter (ParamIds::run, 1.0f);
        sendFrames (1);
        tickAndRepaint();

        for (int frame = 0; frame < 3; ++frame)
        {
            sendFrames (1);
            rig.tick();
            sendFrames (1); // the audio thread moves on before the window repaints
            window->flush();
            EXPECT_TRUE (screenIsAFreshPaint ("frame sent before the repaint " + juce::String (frame)));
        }

        // The next tick brings the window up to the frame sent last.
        const auto before = window->screen().createCopy();
        tickAndRepaint();
        EXPECT_TRUE (screenIsAFreshPaint ("next tick"));
        EXPECT_TRUE (windowShowsTheProcessor ("next tick"));

        int changed = 0;
        const auto display = SurfaceDrawing::timeDisplayArea() * GetParam();

        for (int y = display.getY(); y < display.getBottom(); ++y)
            for (int x = display.getX(); x < display.getRight(); ++x)
                changed += before.getPixelAt (x, y) != window->screen().getPixelAt (x, y) ? 1 : 0;

        EXPECT_GT (changed, 0) << "the display still shows the earlier frame";
    }

    // The hands are repainted only where they moved. Here the second hand
    // sweeps across the minute hand (at 45.7 minutes) towards the hour hand
    // (at 9:45, the second hand's 48.8 s), its area ending in the hub: hands
    // and hub must come out as in a whole repaint, and so must every digit
    // the display steps through.
    TEST_P (IncrementalRepaint, TheSecondHandPassingTheOtherHandsLeavesAFreshPaint)
    {
        rig.setPointIn ({9, 45, 44, 20});
        tickAndRepaint();
        rig.setParameter (ParamIds::run, 1.0f);

        for (int frame = 0; frame < 45; ++frame)
        {
            sendFrames (1);
            tickAndRepaint();
            const auto step = "frame " + juce::String (frame) + " from 09:45:44:20";
            ASSERT_TRUE (screenIsAFreshPaint (step));
            ASSERT_TRUE (windowShowsTheProcessor (step));
        }
    }

    INSTANTIATE_TEST_SUITE_P (GeneratorEditor, IncrementalRepaint, testing::Values (1.0, 2.0), scaleName);
} // namespace
