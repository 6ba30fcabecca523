// The window in its main states, and one preset tile, compared pixel for
// pixel with the committed golden pictures (tests/editor/golden), which were
// checked by eye against the layout when they were made. Copies go into the
// build folder (tests/editor/pictures) for people to look at.

#include "EditorTestSupport.h"
#include "GoldenPicture.h"

#include "engine/TimecodeCounting.h"
#include "support/CaseName.h"

using namespace editortest;

namespace
{
    // The pictures depend on the typeface: it must be the one the tests pin.
    TEST (EditorGoldenPictures, DrawWithThePinnedTypeface)
    {
        const juce::Font font (15.0f, juce::Font::bold);
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Liberation Sans")
            << "the fonts in " << TOVI_TEST_FONT_DIR
            << " (fonts-liberation2, which scripts/setup.sh installs) are missing";
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Bold");
    }

    TEST (EditorGoldenPictures, Idle)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        rig.openEditor();
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "idle"));
    }

    TEST (EditorGoldenPictures, Running)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        rig.setPointIn ({13, 30, 0, 0});
        rig.setParameter (ParamIds::run, 1.0f);
        rig.processBlock();
        rig.processor.displayTime.store (GeneratorProcessor::packShownTime ((13 * 3600 + 30 * 60 + 42) * 25 + 17, FrameRateChoice::fps25));
        rig.openEditor();
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "running"));
    }

    TEST (EditorGoldenPictures, PresetsShown)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        const Timecode saved[] = {{1, 0, 0, 0}, {9, 45, 30, 12}, {13, 30, 0, 0}, {23, 59, 59, 24}};
        const int numbers[] = {1, 3, 4, 6};

        for (size_t i = 0; i < 4; ++i)
        {
            rig.setPointIn (saved[i]);
            rig.processor.savePointInToPreset (numbers[i]);
        }

        rig.setPointIn ({5, 0, 0, 0});
        rig.setParameter (ParamIds::preset, 4.0f);
        rig.openEditor();
        click (*rig.parts.presets);
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "presets"));
    }

    // The display writes a semicolon before the frames, and the second hand
    // stands at 42 seconds and 17 of 30 frames.
    TEST (EditorGoldenPictures, RunningAt29_97DropFrame)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        const TimecodeFormat dropFrame{FrameRate::fps29_97, true};
        rig.setParameter (ParamIds::frameRate, (float) FrameRateChoice::fps29_97DropFrame);
        rig.setPointIn ({13, 30, 0, 0});
        rig.setParameter (ParamIds::run, 1.0f);
        rig.processBlock();
        rig.processor.displayTime.store (GeneratorProcessor::packShownTime (
            frameNumberFromTimecode ({13, 30, 42, 17}, dropFrame), FrameRateChoice::fps29_97DropFrame));
        rig.openEditor();
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "running-29.97df"));
    }

    // Labels with frames 25 ... 29, which only the 30-frame rates have, shown as they are.
    TEST (EditorGoldenPictures, PresetsShownAt30)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        const Timecode saved[] = {{1, 0, 0, 0}, {9, 45, 30, 27}, {13, 30, 0, 0}, {23, 59, 59, 29}};
        const int numbers[] = {1, 3, 4, 6};

        for (size_t i = 0; i < 4; ++i)
        {
            rig.setPointIn (saved[i]);
            rig.processor.savePointInToPreset (numbers[i]);
        }

        rig.setParameter (ParamIds::frameRate, (float) FrameRateChoice::fps30);
        rig.setPointIn ({5, 0, 0, 0});
        rig.setParameter (ParamIds::preset, 6.0f);
        rig.openEditor();
        click (*rig.parts.presets);
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "presets-30fps"));
    }

    TEST (EditorGoldenPictures, UserBitsPanelOpen)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        rig.setParameter (ParamIds::userBits, (float) UserBitsChoice::fixed);
        rig.processor.setFixedUserBits (0x0123abcd);
        rig.processor.setUserBitsDate ({2024, 3, 15});
        rig.openEditor();
        click (*rig.parts.userBits);
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "user-bits-panel"));
    }

    TEST (EditorGoldenPictures, RateWarning)
    {
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_VST3);
        rig.setParameter (ParamIds::rateExpect, 1.0f);
        rig.openEditor();
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), "rate-warning"));
    }

    // Timeline mode in a host, the play head at 13:30:42:17: playing, parked
    // with a still frame going out, and with no position reported yet (the
    // display then shows Point IN, the time at the timeline's start).
    struct TimelinePicture
    {
        std::string name;
        const char* golden;
        bool sending;
        GeneratorProcessor::TimelineState state;
    };

    struct TimelinePictures : testing::TestWithParam<TimelinePicture>
    {
    };

    TEST_P (TimelinePictures, MatchTheGolden)
    {
        const auto& c = GetParam();
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_VST3);
        rig.setParameter (ParamIds::mode, (float) ModeChoice::timeline);
        rig.setParameter (ParamIds::whileStopped, (float) WhileStoppedChoice::stillFrame);
        rig.setPointIn ({13, 0, 0, 0});
        rig.processor.isGenerating.store (c.sending);
        rig.processor.timelineState.store (c.state);
        rig.processor.displayTime.store (
            GeneratorProcessor::packShownTime ((13 * 3600 + 30 * 60 + 42) * 25 + 17, FrameRateChoice::fps25));
        rig.openEditor();
        rig.tick();
        EXPECT_TRUE (matchesGoldenPicture (snapshot (*rig.editor), c.golden));
    }

    INSTANTIATE_TEST_SUITE_P (
        EditorGoldenPictures, TimelinePictures,
        testing::Values (
            TimelinePicture{"Playing", "timeline-playing", true, GeneratorProcessor::TimelineState::playing},
            TimelinePicture{"Stopped", "timeline-stopped", true, GeneratorProcessor::TimelineState::stopped},
            TimelinePicture{"NoPosition", "timeline-no-position", false, GeneratorProcessor::TimelineState::noPosition}),
        CaseName());

    TEST (EditorGoldenPictures, ActiveTile)
    {
        PresetMiniClock tile (12);
        tile.slotFrameNumber = frameNumberFromTimecode ({13, 30, 0, 0});
        tile.isActive = true;
        tile.setSize (107, 135);
        EXPECT_TRUE (matchesGoldenPicture (snapshot (tile), "tile"));
    }
} // namespace
