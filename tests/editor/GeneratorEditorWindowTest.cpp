/*
 * Checks how the generator window looks and what its controls stand for: bounds, texts and ranges
 * of the children, then colours and text in rendered pictures. Tests set parameters and, where
 * sending matters, run processBlock, then open the window and take a snapshot, which is a still
 * image and has to be taken again after a change. Small helpers describe expected text as
 * TextProbe values for showsText, while onClock and handAlong turn a clock reading into pixels to
 * sample. The backdrop is compared with a picture that expectedBackdrop draws. Expected positions
 * are plain window pixels, so moving a control means changing them here too.
 */
#include "EditorTestSupport.h"

#include "BinaryData.h"
#include "support/CaseName.h"

#include <cmath>

using namespace editortest;

namespace
{
    // Centre of the clock face in window pixels. The ring, tick and hand checks measure from it,
    // so moving the clock means changing these two values together.
    constexpr double clockX = 218.0;
    constexpr double clockY = 265.0;

    const juce::Colour background (0xff0c132a);

    juce::Font bold (float height)
    {
        return { height, juce::Font::bold };
    }

    // Turns a clock reading into a pixel position. Fraction 0 is 12 o'clock and values grow
    // clockwise, because y points down; the quarter turn subtracted moves the zero from 3 o'clock
    // to the top. onClock (0.25, 60) gives (278, 265).
    juce::Point<double> onClock (double fractionOfTurn, double radius)
    {
        const auto angle = fractionOfTurn * juce::MathConstants<double>::twoPi - juce::MathConstants<double>::halfPi;
        return { clockX + radius * std::cos (angle), clockY + radius * std::sin (angle) };
    }

    // Samples the hand every 2 pixels from fromRadius to toRadius and fails at the first point
    // that lacks the colour, naming turn and radius. sideOffset shifts the line of samples
    // sideways, for a hand that lies partly under another.
    testing::AssertionResult handAlong (const juce::Image& image, double fraction, double fromRadius, double toRadius, juce::Colour colour,
                                        double sideOffset = 0.0)
    {
        // No quarter turn is subtracted here: (cos, sin) of the plain turn angle is already
        // perpendicular to the hand. At fraction 0 it is (1, 0), so a positive offset moves the
        // samples to the right.
        const auto angle = fraction * juce::MathConstants<double>::twoPi;
        const juce::Point<double> side (sideOffset * std::cos (angle), sideOffset * std::sin (angle));

        for (auto r = fromRadius; r <= toRadius; r += 2.0)
            if (!colourNear (image, onClock (fraction, r) + side, colour, 20))
                return testing::AssertionFailure()
                       << "no " << colour.toDisplayString (false) << " at turn " << fraction << ", radius " << r;

        return testing::AssertionSuccess();
    }

    TextProbe displayText (const juce::String& time)
    {
        return { time,
                 bold (49.0f),
                 { 430, 167, 424, 78 },
                 juce::Justification::centred,
                 true,
                 juce::Colour (0xffffcf39),
                 juce::Colour (0xff131e3a) };
    }

    // The text and its colour change together with the state. Tests also look for the other
    // state's colour in the same box, to show that it is not drawn there.
    TextProbe statusText (bool running)
    {
        return { running ? "LTC RUNNING" : "READY",
                 bold (18.0f),
                 { 625, 278, 221, 30 },
                 juce::Justification::centredRight,
                 false,
                 juce::Colour (running ? 0xff45eca8 : 0xffa8bcd3),
                 background };
    }

    TextProbe presetLine (const juce::String& text)
    {
        return {
            text, bold (15.0f), { 236, 474, 308, 24 }, juce::Justification::centredRight, true, juce::Colour (0xff9be0ef), background
        };
    }

    //==============================================================================
    TEST (GeneratorEditorWindow, HostOpensAWindowOnThisProcessor)
    {
        EditorRig rig;
        rig.setParameter (ParamIds::minutes, 42.0f);

        // A host's way in: it asks whether there is a window, then opens it.
        ASSERT_TRUE (rig.processor.hasEditor());
        // The unique_ptr takes ownership, as createEditorIfNeeded hands the editor to its caller.
        // Being declared after rig, it is destroyed first, while the processor still exists.
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<GeneratorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (rig.processor.getActiveEditor(), editor.get());
        const auto parts = findParts (*editor);
        ASSERT_TRUE (parts.complete);

        // Its controls are this processor's: they show its values and set them.
        EXPECT_EQ (parts.sliders[1]->getValue(), 42.0);
        parts.sliders[1]->setValue (17.0, juce::sendNotificationSync);
        EXPECT_EQ (rig.parameter (ParamIds::minutes), 17.0f);

        click (*parts.run);
        EXPECT_EQ (rig.parameter (ParamIds::run), 1.0f);
    }

    TEST (GeneratorEditorWindow, ControlsStandWhereTheyBelongAndShowTheirValues)
    {
        EditorRig rig;
        // Set before the window opens, so the dial and the rate box have to pick up existing
        // parameter values. Choice 2 of the rate is the third entry, 48 kHz, with item ID 3.
        rig.setParameter (ParamIds::minutes, 42.0f);
        rig.setParameter (ParamIds::rateExpect, 2.0f);
        rig.openEditor();
        auto& e = *rig.editor;
        const auto& p = rig.parts;
        ASSERT_TRUE (p.complete) << "children missing or out of order";

        EXPECT_EQ (e.getWidth(), 900);
        EXPECT_EQ (e.getHeight(), 500);
        EXPECT_FALSE (e.isResizable());

        const char* ids[] = { "HOURS", "MINUTES", "SECONDS", "FRAMES" };
        const char* names[] = { "Point IN Hours", "Point IN Minutes", "Point IN Seconds", "Point IN Frames" };
        const double maxima[] = { 23, 59, 59, 29 };
        const double values[] = { 5, 42, 0, 0 };

        for (size_t i = 0; i < 4; ++i)
        {
            auto& slider = *p.sliders[i];
            auto& label = *p.labels[i];
            const auto x = 420 + 112 * (int) i;
            EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (x, 310, 105, 26)) << ids[i];
            EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (x, 335, 105, 115)) << ids[i];
            EXPECT_EQ (label.getText(), ids[i]);
            EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
            EXPECT_EQ (slider.getTitle(), names[i]);
            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_TRUE (slider.isTextBoxEditable());
            EXPECT_EQ (slider.getTextBoxWidth(), 80);
            EXPECT_EQ (slider.getTextBoxHeight(), 24);
            EXPECT_EQ (slider.getMinimum(), 0.0);
            EXPECT_EQ (slider.getMaximum(), maxima[i]);
            EXPECT_EQ (slider.getValue(), values[i]) << ids[i];
            EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String ((int) values[i]));
            EXPECT_TRUE (slider.isVisible() && label.isVisible());
        }

        EXPECT_EQ (p.run->getBounds(), juce::Rectangle<int> (440, 277, 180, 32));
        EXPECT_EQ (p.rate->getBounds(), juce::Rectangle<int> (730, 113, 132, 28));
        EXPECT_EQ (p.presets->getBounds(), juce::Rectangle<int> (16, 471, 210, 27));
        // Page controls and tiles already have their places while the area is closed; what keeps
        // them off the picture is that they are not visible. The tiles start at y 527, below the
        // 500-pixel window.
        EXPECT_EQ (p.prevPage->getBounds(), juce::Rectangle<int> (552, 479, 40, 27));
        EXPECT_EQ (p.page->getBounds(), juce::Rectangle<int> (605, 479, 190, 27));
        EXPECT_EQ (p.nextPage->getBounds(), juce::Rectangle<int> (808, 479, 40, 27));
        EXPECT_EQ (p.frameRate->getBounds(), juce::Rectangle<int> (430, 80, 112, 26));
        EXPECT_EQ (p.level->getBounds(), juce::Rectangle<int> (16, 438, 210, 27));
        EXPECT_EQ (p.userBits->getBounds(), juce::Rectangle<int> (236, 438, 160, 27));
        EXPECT_TRUE (p.frameRate->isVisible() && p.level->isVisible() && p.userBits->isVisible());
        EXPECT_FALSE (p.userBitsPanel->isVisible());

        for (int k = 0; k < 8; ++k)
        {
            // Eight tiles at a step of 111 fill the width: the last starts at 9 + 777 = 786 and
            // ends at 893, inside the 900 pixels.
            EXPECT_EQ (p.tiles[(size_t) k]->getBounds(), juce::Rectangle<int> (9 + 111 * k, 527, 107, 135));
            EXPECT_EQ (p.tiles[(size_t) k]->presetNumber, k + 1);
            EXPECT_FALSE (p.tiles[(size_t) k]->isVisible());
        }

        EXPECT_TRUE (p.run->isVisible() && p.rate->isVisible() && p.presets->isVisible());
        EXPECT_FALSE (p.prevPage->isVisible() || p.nextPage->isVisible() || p.page->isVisible());

        EXPECT_EQ (p.run->getButtonText(), "RUN / STOP");
        EXPECT_TRUE (p.run->getClickingTogglesState());
        EXPECT_EQ (p.run->getTitle(), "LTC Run");
        EXPECT_EQ (p.presets->getButtonText(), "PRESETS 1-127  +");
        EXPECT_EQ (p.prevPage->getButtonText(), "<");
        EXPECT_EQ (p.nextPage->getButtonText(), ">");

        EXPECT_EQ (p.rate->getTitle(), "Expected Host Sample Rate");
        ASSERT_EQ (p.rate->getNumItems(), 3);
        const char* rates[] = { "AUTO", "44.1 kHz", "48 kHz" };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (p.rate->getItemText (i), rates[i]);
            // Item IDs are the parameter's choice plus one, since JUCE uses ID 0 for no selection.
            EXPECT_EQ (p.rate->getItemId (i), i + 1);
        }
        EXPECT_EQ (p.rate->getText(), "48 kHz");

        ASSERT_EQ (p.page->getNumItems(), 16);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ (p.page->getItemText (i), "PAGE " + juce::String (i + 1) + " / 16");
            EXPECT_EQ (p.page->getItemId (i), i + 1);
        }
        EXPECT_EQ (p.page->getSelectedId(), 1);
        EXPECT_EQ (p.page->getText(), "PAGE 1 / 16");
    }

    TEST (GeneratorEditorWindow, RateBoxAndRunButtonFollowTheirParameters)
    {
        EditorRig rig;
        rig.openEditor();
        const auto& p = rig.parts;
        ASSERT_TRUE (p.complete);

        // Item ID 2 is choice 1 of the parameter, because of the offset of one between IDs and
        // choices. No tick is made between a change and its check, so both directions have to work
        // at once.
        p.rate->setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (rig.parameter (ParamIds::rateExpect), 1.0f);
        rig.setParameter (ParamIds::rateExpect, 2.0f);
        EXPECT_EQ (p.rate->getText(), "48 kHz");

        // A point near the upper left corner of the RUN button, which starts at (440, 277). It is
        // 8 pixels in and 4 down, clear of the centred text, so the sampled pixel shows the
        // button's face.
        const juce::Point<int> runFace (448, 281);
        EXPECT_LE (colourDistance (snapshot (*rig.editor).getPixelAt (runFace.x, runFace.y), juce::Colour (0xfff2942b)), 24);

        click (*p.run);
        EXPECT_EQ (rig.parameter (ParamIds::run), 1.0f);
        EXPECT_TRUE (p.run->getToggleState());
        EXPECT_LE (colourDistance (snapshot (*rig.editor).getPixelAt (runFace.x, runFace.y), juce::Colour (0xff45d396)), 24);

        rig.setParameter (ParamIds::run, 0.0f);
        EXPECT_FALSE (p.run->getToggleState());
        EXPECT_LE (colourDistance (snapshot (*rig.editor).getPixelAt (runFace.x, runFace.y), juce::Colour (0xfff2942b)), 24);
        click (*p.run);
        click (*p.run);
        EXPECT_EQ (rig.parameter (ParamIds::run), 0.0f);
    }

    //==============================================================================
    bool onStar (int x, int y, int width, int height)
    {
        // Repeats the star layout used in expectedBackdrop: star i stands at ((19 + 127 * i) %
        // width, (33 + 89 * i) % height) with a size of 1 to 3. A margin of one pixel takes in
        // softened edges; star 0 at (19, 33) therefore covers 18 to 20 by 32 to 34.
        for (int i = 0; i < 70; ++i)
        {
            const auto sx = (19 + 127 * i) % width, sy = (33 + 89 * i) % height, s = i % 3 + 1;
            if (x >= sx - 1 && x <= sx + s && y >= sy - 1 && y <= sy + s)
                return true;
        }

        return false;
    }

    TEST (GeneratorEditorWindow, FixedColoursOfTheSurface)
    {
        EditorRig rig;
        rig.openEditor();
        const auto picture = snapshot (*rig.editor);

        for (auto point :
             { juce::Point<int> (880, 300), juce::Point<int> (30, 250), juce::Point<int> (300, 433), juce::Point<int> (890, 10) })
        {
            // Guards the choice of points, not the window: if the star layout changes and a star
            // lands on one, the test stops here with a clear cause instead of reporting a wrong
            // background.
            ASSERT_FALSE (onStar (point.x, point.y, 900, 500));
            EXPECT_TRUE (pixelIs (picture, point.x, point.y, background));
        }

        EXPECT_TRUE (pixelIs (picture, 142, 53, juce::Colour (0xffff9426))) << "badge";
        EXPECT_TRUE (pixelIs (picture, 395, 53, juce::Colour (0xffff9426))) << "badge";
        EXPECT_TRUE (pixelIs (picture, 424, 210, juce::Colour (0xff131e3a))) << "display panel";

        // Rings at 9 o'clock, where no hand points at 05:00:00:00.
        EXPECT_TRUE (pixelIs (picture, (int) clockX - 160, (int) clockY, juce::Colour (0xff2d4670))) << "outer ring";
        EXPECT_TRUE (pixelIs (picture, (int) clockX - 150, (int) clockY, juce::Colour (0xffffbc4f))) << "gold ring";
        EXPECT_TRUE (pixelIs (picture, (int) clockX - 100, (int) clockY, juce::Colour (0xff121f3a))) << "face";
        EXPECT_TRUE (pixelIs (picture, (int) clockX, (int) clockY, juce::Colours::white)) << "hub";

        // Major ticks white from radius 122, minor ones blue from 130, all to 140.
        EXPECT_TRUE (colourNear (picture, onClock (0.25, 126), juce::Colours::white, 10));
        // A negative check with a wide tolerance of 60 is the stricter one: even a pale mix close
        // to white at radius 119 would fail, so the tick must really begin further out.
        EXPECT_FALSE (colourNear (picture, onClock (0.25, 119), juce::Colours::white, 60));
        EXPECT_TRUE (colourNear (picture, onClock (1.0 / 60.0, 135), juce::Colour (0xff5380a8), 40));
        EXPECT_FALSE (colourNear (picture, onClock (1.0 / 60.0, 125), juce::Colour (0xff5380a8), 40));

        // Buttons and boxes in their own colours, away from their texts.
        EXPECT_LE (colourDistance (picture.getPixelAt (22, 484), juce::Colour (0xfff49932)), 24) << "PRESETS button";
        EXPECT_LE (colourDistance (picture.getPixelAt (736, 127), juce::Colour (0xff1f304f)), 12) << "rate box";
        // Covers the round part of the hours dial: 115 pixels high less 24 for the text box leaves
        // 91. boxLacksColour is negated, so each colour has to be present somewhere in the box.
        const juce::Rectangle<int> hoursDial (420, 335, 105, 90);
        EXPECT_FALSE (boxLacksColour (picture, hoursDial, juce::Colour (0xffff972a), 8)) << "dial arc";
        EXPECT_FALSE (boxLacksColour (picture, hoursDial, juce::Colour (0xffffcf39), 8)) << "dial thumb";
    }

    //==============================================================================
    struct HostCase
    {
        std::string name;
        juce::AudioProcessor::WrapperType wrapper;
        double hostRate;
        int expected; // 0 AUTO, 1 44.1 kHz, 2 48 kHz
        const char* hostText;
        bool mismatch;
    };

    struct HostLine : testing::TestWithParam<HostCase>
    {
    };

    TEST_P (HostLine, ShowsTheRateAndWarnsAsTheWrapperNeeds)
    {
        const auto& c = GetParam();
        EditorRig rig (c.hostRate, c.wrapper);
        rig.setParameter (ParamIds::rateExpect, (float) c.expected);
        rig.openEditor();
        const auto picture = snapshot (*rig.editor);

        const juce::Colour hostColour (c.mismatch ? 0xffff675f : 0xff6edef1);
        EXPECT_TRUE (showsText (
            picture, { c.hostText, bold (15.0f), { 430, 114, 290, 25 }, juce::Justification::centredLeft, true, hostColour, background },
            coveredIn (*rig.editor)));

        const bool standalone = c.wrapper == juce::AudioProcessor::wrapperType_Standalone;
        const juce::Rectangle<int> warningBox (419, 141, 466, 18);
        const juce::Colour warningColour (c.mismatch ? 0xffff766d : 0xff85bdd5);

        // Three outcomes: a standalone window shows its settings hint whether or not the rates
        // agree, a plugin shows its message on a mismatch, and a plugin with agreeing rates leaves
        // the line empty.
        if (standalone || c.mismatch)
        {
            const auto text =
                standalone ? "REAL 44.1 / 48 kHz: Options > Audio/MIDI Settings" : "RATE MISMATCH: change Ableton Audio settings";
            // The display panel, drawn later, hides the descenders at its edge.
            auto covered = coveredIn (*rig.editor);
            // The panel covers y 154 to 266 and the warning box y 141 to 158, so the lowest five
            // rows of the text are left out of the comparison.
            covered.add ({ 420, 154, 445, 113 });
            EXPECT_TRUE (showsText (
                picture, { text, juce::Font (12.0f), warningBox, juce::Justification::centredLeft, true, warningColour, background },
                covered));
        }
        else
        {
            // An empty line is shown by the absence of both colours the text can have; looking for
            // one of them alone would miss a message in the other.
            EXPECT_TRUE (boxLacksColour (picture, warningBox, juce::Colour (0xff85bdd5)));
            EXPECT_TRUE (boxLacksColour (picture, warningBox, juce::Colour (0xffff766d)));
        }
    }

    using WT = juce::AudioProcessor;

    // The rows place the limit: 44101 Hz is exactly 1 Hz off and still matches, 44101.5 does not,
    // though both read 44.1 kHz. AUTO accepts 96 kHz without a warning, and a rate of 0 before
    // preparation counts as a mismatch with 48 kHz.
    INSTANTIATE_TEST_SUITE_P (
        GeneratorEditorWindow, HostLine,
        testing::Values (HostCase{ "StandaloneAuto", WT::wrapperType_Standalone, 48000.0, 0, "HOST 48.0 kHz", false },
                         HostCase{ "StandaloneExpected44kMatched", WT::wrapperType_Standalone, 44100.0, 1, "HOST 44.1 kHz", false },
                         HostCase{ "StandaloneExpected44kAt48k", WT::wrapperType_Standalone, 48000.0, 1, "HOST 48.0 kHz", true },
                         HostCase{ "StandaloneExpected48kMatched", WT::wrapperType_Standalone, 48000.0, 2, "HOST 48.0 kHz", false },
                         HostCase{ "StandaloneExpected48kAt44k", WT::wrapperType_Standalone, 44100.0, 2, "HOST 44.1 kHz", true },
                         HostCase{ "PluginAuto", WT::wrapperType_VST3, 96000.0, 0, "HOST 96.0 kHz", false },
                         HostCase{ "PluginExpected44kMatched", WT::wrapperType_VST3, 44100.0, 1, "HOST 44.1 kHz", false },
                         HostCase{ "PluginExpected44kOneHertzOff", WT::wrapperType_VST3, 44101.0, 1, "HOST 44.1 kHz", false },
                         HostCase{ "PluginExpected44kJustOverOneHertz", WT::wrapperType_VST3, 44101.5, 1, "HOST 44.1 kHz", true },
                         HostCase{ "PluginExpected44kAt48k", WT::wrapperType_VST3, 48000.0, 1, "HOST 48.0 kHz", true },
                         HostCase{ "PluginExpected48kMatched", WT::wrapperType_VST3, 48000.0, 2, "HOST 48.0 kHz", false },
                         HostCase{ "PluginExpected48kAt96k", WT::wrapperType_VST3, 96000.0, 2, "HOST 96.0 kHz", true },
                         HostCase{ "PluginNotPreparedYet", WT::wrapperType_AudioUnit, 0.0, 2, "HOST 0.0 kHz", true }),
        CaseName());

    //==============================================================================
    TEST (GeneratorEditorWindow, IdleShowsTheTargetAndReady)
    {
        EditorRig rig;
        rig.openEditor();
        const auto picture = snapshot (*rig.editor);

        EXPECT_TRUE (showsText (picture, displayText ("05:00:00:00"), coveredIn (*rig.editor)));
        EXPECT_TRUE (showsText (picture, statusText (false), coveredIn (*rig.editor)));
        EXPECT_TRUE (boxLacksColour (picture, { 625, 278, 221, 30 }, juce::Colour (0xff45eca8)));
        EXPECT_TRUE (showsText (picture, presetLine ("MANUAL"), coveredIn (*rig.editor)));

        // 5 o'clock is 5/12 of a turn. The sampled range differs per hand, up to 70 for hours, 106
        // for minutes and 126 for seconds, so a hand drawn too short fails. Minute and second hand
        // both point to 12 here, so the minute hand is sampled 2.5 pixels to the right, where it
        // is not covered.
        EXPECT_TRUE (handAlong (picture, 5.0 / 12.0, 14.0, 70.0, juce::Colour (0xffff9828)));
        EXPECT_TRUE (handAlong (picture, 0.0, 14.0, 106.0, juce::Colour (0xff53ddef), 2.5)); // beside the second hand
        EXPECT_TRUE (handAlong (picture, 0.0, 14.0, 126.0, juce::Colour (0xffff497f)));
        // 3 o'clock has no hand at this time, so the hour hand's colour must be missing there. The
        // positive checks alone would also accept a face filled with that colour.
        EXPECT_FALSE (colourNear (picture, onClock (0.25, 60.0), juce::Colour (0xffff9828), 40));
    }

    TEST (GeneratorEditorWindow, RunningShowsThePublishedFrameAndRunning)
    {
        EditorRig rig;
        rig.setPointIn ({ 13, 30, 0, 0 });
        rig.setParameter (ParamIds::run, 1.0f);
        // One block has to run with RUN on before a frame is published; the assertion confirms
        // that generation started, since otherwise the window would show the idle target.
        rig.processBlock();
        ASSERT_TRUE (rig.processor.isGenerating.load());

        // The target moves on, but until the next block the window shows what is sent.
        rig.setPointIn ({ 2, 0, 0, 0 });
        rig.openEditor();
        const auto picture = snapshot (*rig.editor);

        EXPECT_TRUE (showsText (picture, displayText ("13:30:00:00"), coveredIn (*rig.editor)));
        EXPECT_TRUE (showsText (picture, statusText (true), coveredIn (*rig.editor)));
        EXPECT_TRUE (boxLacksColour (picture, { 625, 278, 221, 30 }, juce::Colour (0xffa8bcd3), 20));

        // 13:30 on a twelve-hour face is 1.5 hours past 12, so the hour hand stands at 1.5 / 12 =
        // 0.125 of a turn and the minute hand at 30 / 60 = 0.5.
        EXPECT_TRUE (handAlong (picture, 1.5 / 12.0, 14.0, 70.0, juce::Colour (0xffff9828)));
        EXPECT_TRUE (handAlong (picture, 0.5, 14.0, 106.0, juce::Colour (0xff53ddef)));
        EXPECT_TRUE (handAlong (picture, 0.0, 14.0, 126.0, juce::Colour (0xffff497f)));

        // The second hand moves by frames: 25 frames are one second.
        rig.processor.displayTime.store (GeneratorProcessor::packShownTime ((13 * 3600 + 30 * 60 + 15) * 25 + 12, FrameRateChoice::fps25));
        const auto later = snapshot (*rig.editor);
        EXPECT_TRUE (showsText (later, displayText ("13:30:15:12"), coveredIn (*rig.editor)));
        // 15 seconds and 12 of 25 frames make 15.48 seconds, or 0.258 of a turn, slightly past 3
        // o'clock. A hand that moved by whole seconds would stand at 0.25.
        EXPECT_TRUE (handAlong (later, (15.0 + 12.0 / 25.0) / 60.0, 14.0, 126.0, juce::Colour (0xffff497f)));
    }

    TEST (GeneratorEditorWindow, ActivePresetLineNamesThePresetAndItsTime)
    {
        EditorRig rig;
        rig.setPointIn ({ 1, 0, 0, 0 });
        // Slot 12 is saved at 01:00:00:00 before the Point IN moves to 07:15:00:03. With two
        // different times, the picture tells which of them the window uses.
        rig.processor.savePointInToPreset (12);
        rig.setPointIn ({ 7, 15, 0, 3 });
        rig.setParameter (ParamIds::preset, 12.0f);
        rig.openEditor();

        auto picture = snapshot (*rig.editor);
        EXPECT_TRUE (showsText (picture, presetLine ("ACTIVE P12  01:00:00:00"), coveredIn (*rig.editor)));
        EXPECT_TRUE (showsText (picture, displayText ("01:00:00:00"), coveredIn (*rig.editor)));

        // An empty slot falls back to the Point IN.
        rig.setParameter (ParamIds::preset, 13.0f);
        picture = snapshot (*rig.editor);
        EXPECT_TRUE (showsText (picture, presetLine ("ACTIVE P13  07:15:00:03"), coveredIn (*rig.editor)));
        EXPECT_TRUE (showsText (picture, displayText ("07:15:00:03"), coveredIn (*rig.editor)));
    }

    //==============================================================================
    /** What the window draws beneath everything else: background, stars, glow and
        the logo, drawn here from the same figures.
    */
    juce::Image expectedBackdrop (int width, int height, bool generating)
    {
        // Has to be built at the size of the snapshot, because the star positions wrap at width
        // and height. Star 6 has y = 33 + 534 = 567, which wraps to 67 in a window 500 high but
        // stays 567 at 670.
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (background);

        for (int i = 0; i < 70; ++i)
        {
            const auto alpha = (juce::uint8) (i % 3 == 0 ? 70 : i % 3 == 1 ? 120 : 170);
            g.setColour (juce::Colour ((juce::uint8) 0x85, (juce::uint8) 0xc5, (juce::uint8) 0xf6, alpha));
            const auto size = (float) (i % 3 + 1);
            g.fillEllipse ((float) ((19 + 127 * i) % width), (float) ((33 + 89 * i) % height), size, size);
        }

        if (generating)
        {
            // Radial glow behind the logo, centred at (76, 66) and fading to nothing at x 158, a
            // radius of 82. It is drawn before the logo, which must stay on top.
            g.setGradientFill ({ juce::Colour (0x9bff2e2c), 76.0f, 66.0f, juce::Colour (0x00ff1922), 158.0f, 66.0f, true });
            g.fillEllipse (-5.0f, -5.0f, 164.0f, 153.0f);
            // JUCE draws images with the context's current opacity. It is set to full here so that
            // the logo appears solid while generating; when idle it is 70 / 255, about 27 percent.
            g.setOpacity (1.0f);
        }
        else
        {
            g.setOpacity (70.0f / 255.0f);
        }

        const auto logo = juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize);
        g.drawImageWithin (logo, 8, 0, 135, 135, juce::RectanglePlacement::centred);
        return image;
    }

    struct BackdropCase
    {
        std::string name;
        bool generating, presetsShown;
    };

    struct Backdrop : testing::TestWithParam<BackdropCase>
    {
    };

    TEST_P (Backdrop, StarsGlowAndLogoAreDrawnAsSpecifiedFigures)
    {
        const auto& c = GetParam();
        EditorRig rig;
        rig.setParameter (ParamIds::run, c.generating ? 1.0f : 0.0f);
        rig.processBlock();
        rig.openEditor();

        if (c.presetsShown)
            click (*rig.parts.presets);

        const auto picture = snapshot (*rig.editor);
        const auto expected = expectedBackdrop (picture.getWidth(), picture.getHeight(), c.generating);

        // Left of the badge and above the clock nothing else is drawn; the same
        // holds below the clock, left of the hint lines and above the PRESETS
        // button, but for the level and user-bits controls there.
        const auto children = visibleChildBounds (*rig.editor);

        for (auto area :
             { juce::Rectangle<int> (0, 0, 138, 101), juce::Rectangle<int> (0, 430, 400, 20), juce::Rectangle<int> (0, 300, 50, 170) })
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    if (children.containsPoint ({ x, y }))
                        continue;

                    // A tolerance of 2 allows for rounding in blending. ASSERT stops at the first
                    // differing pixel, which keeps one shifted figure from filling the log with
                    // thousands of messages.
                    ASSERT_LE (colourDistance (picture.getPixelAt (x, y), expected.getPixelAt (x, y)), 2)
                        << "(" << x << ", " << y << ") " << picture.getPixelAt (x, y).toDisplayString (true) << " expected "
                        << expected.getPixelAt (x, y).toDisplayString (true);
                }
    }

    INSTANTIATE_TEST_SUITE_P (GeneratorEditorWindow, Backdrop,
                              testing::Values (BackdropCase{ "Idle", false, false }, BackdropCase{ "Generating", true, false },
                                               BackdropCase{ "IdleWithPresets", false, true }),
                              CaseName());

    TEST (GeneratorEditorWindow, HintLinesAndHeader)
    {
        EditorRig rig;
        rig.openEditor();
        auto picture = snapshot (*rig.editor);

        EXPECT_TRUE (showsText (picture, { "TOVI SOFTWARE",
                                           bold (23.0f),
                                           { 145, 33, 246, 38 },
                                           juce::Justification::centred,
                                           true,
                                           background,
                                           juce::Colour (0xffff9426) }));
        EXPECT_TRUE (showsText (picture,
                                { "LTC GENERATOR",
                                  bold (28.0f),
                                  { 433, 32, 446, 41 },
                                  juce::Justification::centredLeft,
                                  false,
                                  juce::Colours::white,
                                  background },
                                coveredIn (*rig.editor)));

        // Described once and looked for twice, before and after the presets open, because this
        // line has to stay in place when the window grows.
        const TextProbe frameRateHint{ "25 FPS = FRAMES 00-24  |  Timecode Preset automation: 0=manual, 1-127=saved",
                                       juce::Font (14.0f),
                                       { 400, 451, 488, 25 },
                                       juce::Justification::centred,
                                       false,
                                       juce::Colour (0xff8ea7c1),
                                       background };
        // This line starts at y 500, just below the closed window, so it can be looked for only
        // after the presets are opened.
        const TextProbe presetsHint{ "PRESETS  |  SELECT CLOCK  /  SAVE POINT IN",
                                     bold (18.0f),
                                     { 12, 500, 860, 25 },
                                     juce::Justification::centred,
                                     false,
                                     juce::Colour (0xfff3aa41),
                                     background };

        EXPECT_TRUE (showsText (picture, frameRateHint, coveredIn (*rig.editor)));

        click (*rig.parts.presets);
        picture = snapshot (*rig.editor);
        EXPECT_TRUE (showsText (picture, frameRateHint, coveredIn (*rig.editor)));
        EXPECT_TRUE (showsText (picture, presetsHint, coveredIn (*rig.editor)));
    }
} // namespace
