// The window's frame-rate chooser, level bar and user-bits panel, and what it
// shows at each rate: the hint, the display and second hand, the preset tiles.

#include "EditorTestSupport.h"

#include "engine/TimecodeCounting.h"
#include "support/PendingMessages.h"
#include "support/CaseName.h"

#include <cmath>

using namespace editortest;

namespace
{
    // Lies beneath the hint and the active-preset line. showsText sorts pixels by their distance
    // to this colour, so a probe must name what is really under its text; the display's probes
    // name 0xff131e3a instead.
    const juce::Colour background (0xff0c132a);


    // Sends the characters one by one through the field's key handling, as a user's typing would
    // arrive, instead of setting the text at once. The field is emptied first without a change
    // message, so an empty text just leaves it blank.
    void typeInto (juce::TextEditor& field, const juce::String& text)
    {
        field.setText ({}, false);

        for (auto c : text)
            field.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    }

    // TextEditor posts its return-key callback as a message instead of calling it directly, so the
    // message queue must be worked off before a test can check the result.
    void pressReturn (juce::TextEditor& field)
    {
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        deliverPendingMessages();
    }

    //==============================================================================
    TEST (FrameFormatControls, TheRateBoxListsTheRatesAndSetsFrameRate)
    {
        EditorRig rig;
        rig.openEditor();
        ASSERT_TRUE (rig.parts.complete);
        auto& box = *rig.parts.frameRate;

        // The order matters: an item's index is also the value of the frameRate parameter, so a
        // new rate in the middle would shift those after it.
        const char* items[] = {"23.976 FPS", "24 FPS", "25 FPS", "29.97 DF", "29.97 FPS", "30 FPS"};
        ASSERT_EQ (box.getNumItems(), 6);
        EXPECT_EQ (box.getText(), "25 FPS");
        EXPECT_EQ (box.getTitle(), "Frame Rate");

        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (box.getItemText (i), items[i]);
            // Synchronous notification lets the parameter change before the next line reads it.
            box.setSelectedItemIndex (i, juce::sendNotificationSync);
            EXPECT_EQ (rig.parameter (ParamIds::frameRate), (float)i) << items[i];
        }

        // The other direction: a change from outside must reach the box without a tick. The loop
        // left the box on the last item, so this is a real change.
        rig.setParameter (ParamIds::frameRate, (float)FrameRateChoice::fps29_97DropFrame);
        EXPECT_EQ (box.getText(), "29.97 DF");
    }

    //==============================================================================
    struct RateCase
    {
        // GoogleTest takes only letters, digits and underscores in a case's name, hence Fps23_976
        // without a dot.
        std::string name;
        // The value of the frameRate parameter, the same as the item's index in the rate box.
        int choice;
        const char* hint;
        Timecode sent;
        const char* display;
        // The hand's position as a fraction of a full turn: 15 seconds and 12 of 24 frames are
        // 15.5 / 60, about 0.258.
        double secondHandTurn;
    };

    struct AtEachRate : testing::TestWithParam<RateCase>
    {
    };

    // Checks the hint while idle, then puts a known time in place of the one being sent and reads
    // display and second hand from a single picture, so both must show the same moment.
    TEST_P (AtEachRate, HintDisplayAndSecondHandFollowTheRate)
    {
        const auto& c = GetParam();
        EditorRig rig;
        rig.setParameter (ParamIds::frameRate, (float)c.choice);
        rig.openEditor();

        const TextProbe hint{juce::String (c.hint) + "  |  Timecode Preset automation: 0=manual, 1-127=saved",
                             juce::Font (14.0f),
                             {400, 451, 488, 25},
                             juce::Justification::centred,
                             false,
                             juce::Colour (0xff8ea7c1),
                             background};
        EXPECT_TRUE (showsText (snapshot (*rig.editor), hint, coveredIn (*rig.editor)));

        // What the audio thread publishes while it sends at that rate.
        const auto format = FrameRateChoice::timecodeFormat (c.choice);
        rig.setParameter (ParamIds::run, 1.0f);
        rig.processBlock();
        // Stored after the block, because the block publishes a time of its own that would
        // otherwise replace this one.
        rig.processor.displayTime.store (
            GeneratorProcessor::packShownTime (frameNumberFromTimecode (c.sent, format), c.choice));
        // Taken without a tick, so the window has to pick up the stored time while it paints.
        const auto picture = snapshot (*rig.editor);

        const TextProbe display{
            c.display, {49.0f, juce::Font::bold}, {430, 167, 424, 78},      juce::Justification::centred,
            true,      juce::Colour (0xffffcf39), juce::Colour (0xff131e3a)};
        EXPECT_TRUE (showsText (picture, display, coveredIn (*rig.editor)));

        // Angle 0 points right and y grows downwards, so a quarter turn is taken off to start at
        // twelve o'clock. 15.5 / 60 of a turn is 93 degrees and becomes 3, just below three
        // o'clock.
        const auto angle = c.secondHandTurn * juce::MathConstants<double>::twoPi - juce::MathConstants<double>::halfPi;
        // Probes 29 points along the hand from the clock's centre at (218, 265). For 15.5 seconds
        // the first lies near (232.0, 265.7); colourNear's one-pixel reach and the tolerance of 20
        // allow for antialiasing.
        for (double r = 14.0; r <= 126.0; r += 4.0)
            EXPECT_TRUE (colourNear (picture, {218.0 + r * std::cos (angle), 265.0 + r * std::sin (angle)},
                                     juce::Colour (0xffff497f), 20))
                << "second hand at radius " << r;
    }

    // 13:30:15 and 12 frames: the second hand stands 12 of the second's frame numbers on.
    INSTANTIATE_TEST_SUITE_P (
        FrameFormatControls, AtEachRate,
        testing::Values (
            RateCase{
                "Fps23_976", 0, "23.976 FPS = FRAMES 00-23", {13, 30, 15, 12}, "13:30:15:12", (15 + 12 / 24.0) / 60},
            RateCase{"Fps24", 1, "24 FPS = FRAMES 00-23", {13, 30, 15, 12}, "13:30:15:12", (15 + 12 / 24.0) / 60},
            RateCase{"Fps25", 2, "25 FPS = FRAMES 00-24", {13, 30, 15, 12}, "13:30:15:12", (15 + 12 / 25.0) / 60},
            RateCase{
                "Fps29_97DropFrame", 3, "29.97 DF = FRAMES 00-29", {13, 31, 0, 2}, "13:31:00;02", (0 + 2 / 30.0) / 60},
            RateCase{"Fps29_97", 4, "29.97 FPS = FRAMES 00-29", {13, 30, 15, 27}, "13:30:15:27", (15 + 27 / 30.0) / 60},
            RateCase{"Fps30", 5, "30 FPS = FRAMES 00-29", {13, 30, 45, 12}, "13:30:45:12", (45 + 12 / 30.0) / 60}),
        CaseName());

    // No block is processed and no time is stored here, so the display has to come from Point IN
    // and the frame rate alone, already moved to a label that exists.
    TEST (FrameFormatControls, IdleWindowShowsTheTimeThatWillBeSent)
    {
        // Point IN 00:01:00:00 is left out by drop-frame: 00:01:00;02 is sent.
        EditorRig rig;
        rig.setPointIn ({0, 1, 0, 0});
        rig.setParameter (ParamIds::frameRate, (float)FrameRateChoice::fps29_97DropFrame);
        rig.openEditor();

        const TextProbe display{
            "00:01:00;02", {49.0f, juce::Font::bold}, {430, 167, 424, 78},      juce::Justification::centred,
            true,          juce::Colour (0xffffcf39), juce::Colour (0xff131e3a)};
        EXPECT_TRUE (showsText (snapshot (*rig.editor), display, coveredIn (*rig.editor)));
    }

    //==============================================================================
    TEST (FrameFormatControls, LevelBarShowsAndSetsTheLevel)
    {
        EditorRig rig;
        rig.openEditor();
        auto& level = *rig.parts.level;
        EXPECT_EQ (level.getTitle(), "Output Level");
        // The starting level is -6 dB, and the text has two spaces after the name, which the typed
        // example below repeats.
        EXPECT_EQ (level.getTextFromValue (level.getValue()), "LEVEL  -6.0 dB");

        rig.setParameter (ParamIds::level, -18.0f);
        EXPECT_EQ (level.getTextFromValue (level.getValue()), "LEVEL  -18.0 dB");

        // Typed into the bar, with or without the name that it shows.
        for (const auto* typed : {"-12", "LEVEL  -24.5 dB"})
        {
            level.setValue (level.getValueFromText (typed), juce::sendNotificationSync);
            // The expected number is taken from the typed text itself: only sign, point and digits
            // are kept, so "LEVEL  -24.5 dB" gives -24.5. The small tolerance allows for rounding
            // on the way through the parameter.
            EXPECT_NEAR (rig.parameter (ParamIds::level),
                         juce::String (typed).retainCharacters ("-.0123456789").getFloatValue(), 1.0e-4)
                << typed;
        }
    }

    //==============================================================================
    struct UserBitsPanelInTheWindow : testing::Test
    {
        // Opens the panel through its button, as a user would. A failed ASSERT in here makes
        // GoogleTest skip the test's body, so the tests can use the parts without checking them
        // again.
        void SetUp() override
        {
            rig.openEditor();
            ASSERT_TRUE (rig.parts.complete);
            click (*rig.parts.userBits);
            ASSERT_TRUE (rig.parts.userBitsPanel->isVisible());
        }

        UserBitsPanel& panel() { return *rig.parts.userBitsPanel; }
        float userBitsChoice() const { return rig.parameter (ParamIds::userBits); }

        // GoogleTest builds a new fixture for each test, so no user bits or dates carry over from
        // one to the next.
        EditorRig rig;
    };

    // Return alone must store the value, switch the choice from off to fixed and rewrite the field
    // in capitals. The button's text is checked only after a tick.
    TEST_F (UserBitsPanelInTheWindow, TypedDigitsSetTheFixedUserBits)
    {
        EXPECT_EQ (rig.parts.userBits->getButtonText(), "USER BITS  OFF");
        EXPECT_EQ (panel().digitsField.getText(), "00000000");

        typeInto (panel().digitsField, "0123abcd");
        pressReturn (panel().digitsField);
        EXPECT_EQ (rig.processor.getFixedUserBits(), 0x0123abcdu);
        EXPECT_EQ (userBitsChoice(), (float)UserBitsChoice::fixed);
        EXPECT_EQ (panel().digitsField.getText(), "0123ABCD");

        rig.tick();
        EXPECT_EQ (rig.parts.userBits->getButtonText(), "USER BITS  0123ABCD");
    }

    // A refused entry must change neither the stored value nor the choice, and the hint must say
    // why.
    TEST_F (UserBitsPanelInTheWindow, InvalidDigitsAreRefusedAndNeverStored)
    {
        // A value other than zero, so that storing a failed conversion as 0 would be noticed.
        // Setting it this way leaves the choice at off.
        rig.processor.setFixedUserBits (0x89abcdefu);
        rig.tick();

        // A letter that is no hexadecimal digit, seven digits, nine digits, eight characters with
        // an 0x prefix, and nothing at all. The nine digits must also stay in the field whole, not
        // cut to eight.
        for (const auto* typed : {"0123ABCX", "123ABCD", "0123ABCD0", "0x123ABC", ""})
        {
            typeInto (panel().digitsField, typed);
            pressReturn (panel().digitsField);
            EXPECT_EQ (rig.processor.getFixedUserBits(), 0x89abcdefu) << typed;
            EXPECT_EQ (userBitsChoice(), (float)UserBitsChoice::off) << typed;
            EXPECT_TRUE (panel().hintLabel.getText().contains ("refused")) << typed;
            EXPECT_TRUE (panel().hintLabel.getText().contains ("eight hexadecimal digits")) << typed;

            // The refused text stays, to be put right; the tick leaves it alone.
            rig.tick();
            EXPECT_EQ (panel().digitsField.getText(), typed);
        }

        // A valid entry takes the refusal out of the hint. Its top bit is set, so the value does
        // not fit a signed 32-bit integer and must be read as unsigned.
        typeInto (panel().digitsField, "FEDCBA98");
        pressReturn (panel().digitsField);
        EXPECT_EQ (rig.processor.getFixedUserBits(), 0xfedcba98u);
        EXPECT_FALSE (panel().hintLabel.getText().contains ("refused"));
    }

    // A valid date also switches the choice to date; a refused one leaves the stored date as it
    // was.
    TEST_F (UserBitsPanelInTheWindow, TypedDateSetsTheDateAndInvalidDaysAreRefused)
    {
        typeInto (panel().dateField, "2024-03-15");
        pressReturn (panel().dateField);
        EXPECT_EQ (rig.processor.getUserBitsDate(), (CalendarDate{2024, 3, 15}));
        EXPECT_EQ (userBitsChoice(), (float)UserBitsChoice::date);
        rig.tick();
        EXPECT_EQ (rig.parts.userBits->getButtonText(), "DATE  2024-03-15");

        // A leap day in a common year, the days just outside 1950 to 2049, a thirteenth month,
        // another notation and a month without its leading zero. The last names the date already
        // stored, so there only the hint shows that it was refused.
        for (const auto* typed : {"2023-02-29", "1949-12-31", "2050-01-01", "2024-13-01", "15.03.2024", "2024-3-15"})
        {
            typeInto (panel().dateField, typed);
            pressReturn (panel().dateField);
            EXPECT_EQ (rig.processor.getUserBitsDate(), (CalendarDate{2024, 3, 15})) << typed;
            EXPECT_TRUE (panel().hintLabel.getText().contains ("refused")) << typed;
        }

        // The edges of the years the user bits can tell apart, and a leap day.
        for (const auto& [typed, date] :
             {std::pair{"1950-01-01", CalendarDate{1950, 1, 1}}, std::pair{"2049-12-31", CalendarDate{2049, 12, 31}},
              std::pair{"2024-02-29", CalendarDate{2024, 2, 29}}})
        {
            typeInto (panel().dateField, typed);
            pressReturn (panel().dateField);
            EXPECT_EQ (rig.processor.getUserBitsDate(), date) << typed;
        }
    }

    // Covers changes that do not come from typing: the mode box sets the parameter, and values set
    // on the processor appear in the open panel at the next tick.
    TEST_F (UserBitsPanelInTheWindow, ModeBoxSetsUserBitsAndFieldsFollowARestoredState)
    {
        EXPECT_EQ (panel().modeBox.getTitle(), "User Bits");
        panel().modeBox.setSelectedItemIndex (UserBitsChoice::date, juce::sendNotificationSync);
        EXPECT_EQ (userBitsChoice(), (float)UserBitsChoice::date);

        // A state restored by the host while the panel is open.
        rig.processor.setFixedUserBits (0x00c0ffeeu);
        rig.processor.setUserBitsDate ({1999, 12, 31});
        rig.tick();
        // Leading zeros are kept, so the field shows eight digits.
        EXPECT_EQ (panel().digitsField.getText(), "00C0FFEE");
        EXPECT_EQ (panel().dateField.getText(), "1999-12-31");
        // The choice is still date from the mode box above, so the button names the date although
        // the digits changed too.
        EXPECT_EQ (rig.parts.userBits->getButtonText(), "DATE  1999-12-31");

        // The button closes the panel again.
        click (*rig.parts.userBits);
        EXPECT_FALSE (panel().isVisible());
    }

    //==============================================================================
    struct TileCase
    {
        std::string name;
        int choice;
        Timecode saved;
        // The tile's accessible title, from which the test also takes the time for the
        // active-preset line.
        const char* title;
    };

    struct TileAtRate : testing::TestWithParam<TileCase>
    {
    };

    // The preset is saved before the rate is chosen, so the saved label must be fitted to the rate
    // when it is shown, not when it is stored.
    TEST_P (TileAtRate, ShowsTheLabelThatTheRateSends)
    {
        const auto& c = GetParam();
        EditorRig rig;
        rig.setPointIn (c.saved);
        rig.processor.savePointInToPreset (3);
        // Moves Point IN away from the saved time, so that a tile showing Point IN by mistake
        // would fail.
        rig.setPointIn ({5, 0, 0, 0});
        rig.setParameter (ParamIds::frameRate, (float)c.choice);
        rig.openEditor();
        click (*rig.parts.presets);
        rig.tick();

        // Presets count from 1 and the tiles from 0, so preset 3 is the third tile of the first
        // page.
        EXPECT_EQ (rig.parts.tiles[2]->getAccessibleTitle(), c.title);

        // Selected, the active-preset line names the same time.
        rig.setParameter (ParamIds::preset, 3.0f);
        rig.tick();
        // Keeps what follows the comma: "Preset 3, 09:45:30:24" gives "ACTIVE P3  09:45:30:24".
        const auto line =
            juce::String ("ACTIVE P3  ") + juce::String (c.title).fromFirstOccurrenceOf (", ", false, false);
        EXPECT_TRUE (showsText (snapshot (*rig.editor),
                                {line,
                                 {15.0f, juce::Font::bold},
                                 {236, 474, 308, 24},
                                 juce::Justification::centredRight,
                                 true,
                                 juce::Colour (0xff9be0ef),
                                 background},
                                coveredIn (*rig.editor)));
    }

    // A frame number too high for the rate becomes the rate's last one and does not carry into the
    // next second: 23:59:59:24 at 23.976 stays before midnight as 23:59:59:23. Drop-frame leaves
    // out frames 00 and 01 at the start of each minute except every tenth, so 00:01:00:00 moves to
    // 00:01:00;02 while 00:10:00;00 stands.
    INSTANTIATE_TEST_SUITE_P (
        FrameFormatControls, TileAtRate,
        testing::Values (
            TileCase{"Frame27At25MovesToFrame24", FrameRateChoice::fps25, {9, 45, 30, 27}, "Preset 3, 09:45:30:24"},
            TileCase{"Frame27At30StaysAsItIs", FrameRateChoice::fps30, {9, 45, 30, 27}, "Preset 3, 09:45:30:27"},
            TileCase{
                "Frame24At23_976MovesToFrame23", FrameRateChoice::fps23_976, {23, 59, 59, 24}, "Preset 3, 23:59:59:23"},
            TileCase{"DroppedLabelMovesToTheNextThatExists",
                     FrameRateChoice::fps29_97DropFrame,
                     {0, 1, 0, 0},
                     "Preset 3, 00:01:00;02"},
            TileCase{"TenthMinuteKeepsItsFirstFrames",
                     FrameRateChoice::fps29_97DropFrame,
                     {0, 10, 0, 0},
                     "Preset 3, 00:10:00;00"}),
        CaseName());
} // namespace
