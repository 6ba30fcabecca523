// The window in Timeline mode: the mode and while-stopped choosers beside the
// frame rate, and what the window shows as the host's timeline plays, stands
// or reports no position. The standalone application offers no choice and
// shows every state as Notes mode does.

#include "EditorTestSupport.h"

#include "support/CaseName.h"

using namespace editortest;

namespace
{
    using TimelineState = GeneratorProcessor::TimelineState;

    // The probes look for text in these exact colours in the snapshot. The last two also tell the
    // two wordings of the line under the display apart: pale blue for the normal hint, red for a
    // missing position.
    const juce::Colour background (0xff0c132a);
    const juce::Colour displayPanel (0xff131e3a);
    const juce::Colour lineColour (0xff85bdd5);
    const juce::Colour warningColour (0xffff766d);
    // Starts four pixels below the display text, whose box ends at 167 + 78 = 245. The same box
    // serves to find the line and to prove that it is absent, so both checks must keep sharing it.
    const juce::Rectangle<int> lineBox{430, 249, 424, 15};

    TextProbe displayText (const juce::String& time)
    {
        return {time, {49.0f, juce::Font::bold}, {430, 167, 424, 78}, juce::Justification::centred,
                true, juce::Colour (0xffffcf39), displayPanel};
    }

    // The argument is what the window should claim, not whether LTC goes out: a still frame is
    // sent while the status reads READY. Wording and colour change together, and the box stays the
    // same.
    TextProbe statusText (bool running)
    {
        return {running ? "LTC RUNNING" : "READY",
                {18.0f, juce::Font::bold},
                {625, 278, 221, 30},
                juce::Justification::centredRight,
                false,
                juce::Colour (running ? 0xff45eca8 : 0xffa8bcd3),
                background};
    }

    /** What the audio thread publishes: whether LTC goes out, where the timeline stands, the time at the play head. */
    void publish (GeneratorProcessor& p, bool sending, TimelineState state, const Timecode& time)
    {
        p.isGenerating.store (sending);
        p.timelineState.store (state);
        // The time is packed as a frame number counted at 25 fps, together with that rate. For
        // 13:30:42:17 that is 48,642 seconds, × 25 = 1,216,050, + 17 = 1,216,067. The multiplier
        // and the rate given beside it must agree.
        p.displayTime.store (GeneratorProcessor::packShownTime (
            ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 25 + time.frames, FrameRateChoice::fps25));
    }

    //==============================================================================
    TEST (TimelineModeWindow, ModeAndWhileStoppedChoosersSetTheirParameters)
    {
        EditorRig rig;
        rig.openEditor();
        const auto& p = rig.parts;
        // An ASSERT, because the code below dereferences the child pointers and must not go on
        // without them.
        ASSERT_TRUE (p.complete) << "children missing or out of order";

        struct Chooser
        {
            juce::ComboBox* box;
            const char* id;
            const char* title;
            // In parameter order: item i must stand for parameter value i, which the loop below
            // relies on when it compares the two.
            std::vector<juce::String> items;
            juce::Rectangle<int> bounds;
        };

        const Chooser choosers[] = {
            {p.mode, ParamIds::mode, "Mode", {"NOTES", "TIMELINE"}, {552, 80, 120, 26}},
            {p.whileStopped,
             ParamIds::whileStopped,
             "While Stopped",
             {"STOP: SILENT", "STOP: STILL FRAME"},
             {682, 80, 180, 26}},
        };

        for (const auto& c : choosers)
        {
            auto& box = *c.box;
            EXPECT_TRUE (box.isVisible()) << c.title;
            EXPECT_EQ (box.getBounds(), c.bounds) << c.title;
            EXPECT_EQ (box.getTitle(), c.title);
            EXPECT_EQ (box.getDescription(), c.title) << "a screen reader reads the selected item, then this";
            ASSERT_EQ (box.getNumItems(), (int)c.items.size()) << c.title;
            // Has to be checked before the mode is set below, since after that the mode box no
            // longer stands on its first item.
            EXPECT_EQ (box.getSelectedItemIndex(), 0) << c.title;

            // The while-stopped choice is only offered once Timeline mode is chosen.
            rig.setParameter (ParamIds::mode, (float)ModeChoice::timeline);
            // The tick lets the window take up the new mode. Both steps belong inside the loop:
            // the pass for the mode box ends by putting the mode back to 0, Notes, so the
            // while-stopped pass has to choose Timeline again.
            rig.tick();

            // Counts down so that the box ends on item 0. The later change of the parameter to 1
            // is then a real change that the box has to follow; counting up would leave it at 1
            // already, and that check would prove nothing.
            for (int i = (int)c.items.size(); --i >= 0;)
            {
                EXPECT_EQ (box.getItemText (i), c.items[(size_t)i]);
                // The synchronous notification runs the listeners before the call returns, so the
                // parameter can be read on the next line.
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
                EXPECT_EQ (rig.parameter (c.id), (float)i) << c.items[(size_t)i];
            }

            // The opposite direction: the parameter moves and the box must show it, here without a
            // tick in between.
            rig.setParameter (c.id, 1.0f);
            EXPECT_EQ (box.getText(), c.items[1]) << "the box follows its parameter";
            rig.setParameter (c.id, 0.0f);
            EXPECT_EQ (box.getText(), c.items[0]);
        }
    }

    // RUN does nothing in Timeline mode, and the while-stopped choice nothing in
    // Notes mode; the window follows a mode that the host changes.
    TEST (TimelineModeWindow, EachModeDisablesTheControlThatHasNoEffectInIt)
    {
        EditorRig rig;
        rig.openEditor();
        const auto& p = rig.parts;
        ASSERT_TRUE (p.complete);

        // No mode has been set yet, so this also pins Notes as the mode a new instance starts in.
        EXPECT_TRUE (p.run->isEnabled());
        EXPECT_FALSE (p.whileStopped->isEnabled());

        rig.setParameter (ParamIds::mode, (float)ModeChoice::timeline);
        rig.tick();
        EXPECT_FALSE (p.run->isEnabled());
        EXPECT_TRUE (p.whileStopped->isEnabled());

        rig.setParameter (ParamIds::mode, (float)ModeChoice::notes);
        rig.tick();
        EXPECT_TRUE (p.run->isEnabled());
        EXPECT_FALSE (p.whileStopped->isEnabled());

        // A window opened on Timeline mode starts that way.
        rig.setParameter (ParamIds::mode, (float)ModeChoice::timeline);
        // The mode is set before the window opens and no tick follows, so the enabled states must
        // be right as soon as the window is open.
        rig.openEditor();
        EXPECT_FALSE (rig.parts.run->isEnabled());
        EXPECT_TRUE (rig.parts.whileStopped->isEnabled());
    }

    TEST (TimelineModeWindow, TheApplicationOffersNoChoiceAndKeepsTheValues)
    {
        // Both parameters are moved off their defaults before the window opens, as if a host had
        // stored them, so that a window resetting them would be caught at the end.
        EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
        rig.setParameter (ParamIds::mode, (float)ModeChoice::timeline);
        rig.setParameter (ParamIds::whileStopped, (float)WhileStoppedChoice::stillFrame);
        rig.openEditor();
        const auto& p = rig.parts;
        ASSERT_TRUE (p.complete);

        // The boxes still exist as children, as the completeness check above demands; they are
        // only hidden.
        for (auto* box : {p.mode, p.whileStopped})
        {
            EXPECT_FALSE (box->isVisible()) << box->getTitle();
            EXPECT_FALSE (box->isShowing()) << box->getTitle();
        }

        // Timeline is the stored mode here, which would disable RUN in a plug-in.
        EXPECT_TRUE (p.run->isEnabled()) << "RUN works in the application";

        // Nothing the window does moves the values that a host left.
        rig.tick();
        // Opening, ticking and reopening are all covered before the values are read again.
        rig.openEditor();
        rig.tick();
        EXPECT_EQ (rig.parameter (ParamIds::mode), (float)ModeChoice::timeline);
        EXPECT_EQ (rig.parameter (ParamIds::whileStopped), (float)WhileStoppedChoice::stillFrame);
    }

    //==============================================================================
    struct ShownCase
    {
        std::string name;
        juce::AudioProcessor::WrapperType wrapper;
        int mode;
        // Input to the processor, whereas running below is the status expected from it. The two
        // differ in the still frame case.
        bool sending;
        TimelineState state;
        const char* display;
        bool running;
        const char* line; // nullptr: no line under the display
        // Read only when line is set, so the rows without a line leave it empty.
        juce::Colour colour;
    };

    struct Shown : testing::TestWithParam<ShownCase>
    {
    };

    // Point IN 05:00:00:00; the processor publishes 13:30:42:17 as the time at the play head.
    TEST_P (Shown, DisplayStatusAndTimelineLine)
    {
        // The state is published before the window opens and the picture is taken without a tick,
        // so the first painting must already be right.
        const auto& c = GetParam();
        EditorRig rig (48000.0, c.wrapper);
        rig.setParameter (ParamIds::mode, (float)c.mode);
        publish (rig.processor, c.sending, c.state, {13, 30, 42, 17});
        rig.openEditor();
        const auto picture = snapshot (*rig.editor);
        const auto covered = coveredIn (*rig.editor);

        EXPECT_TRUE (showsText (picture, displayText (c.display), covered));
        EXPECT_TRUE (showsText (picture, statusText (c.running), covered));

        if (c.line != nullptr)
        {
            EXPECT_TRUE (showsText (
                picture,
                {c.line, juce::Font (13.0f), lineBox, juce::Justification::centred, true, c.colour, displayPanel},
                covered));
        }
        else
        {
            // Both colours are ruled out, so neither the hint nor the warning can have been drawn.
            EXPECT_TRUE (boxLacksColour (picture, lineBox, lineColour));
            EXPECT_TRUE (boxLacksColour (picture, lineBox, warningColour));
        }
    }

    constexpr auto host = juce::AudioProcessor::wrapperType_VST3;
    constexpr auto app = juce::AudioProcessor::wrapperType_Standalone;
    constexpr const char* startLine = "Timeline start = Point IN / preset time";
    constexpr const char* noPositionLine = "The host reports no timeline position";

    // The Notes and application rows carry timeline states that must be ignored: noPosition may
    // not bring up the warning, and stopped may not turn a running status into READY. There the
    // sending flag alone picks the time and the status. In the Timeline rows the state does: a
    // silent stop still shows the play head's 13:30:42:17, and only noPosition falls back to
    // 05:00:00:00.
    INSTANTIATE_TEST_SUITE_P (
        TimelineModeWindow, Shown,
        testing::Values (ShownCase{"Playing", host, ModeChoice::timeline, true, TimelineState::playing, "13:30:42:17",
                                   true, startLine, lineColour},
                         // A still frame goes out while the host stands, but nothing runs.
                         ShownCase{"StoppedWithStillFrame", host, ModeChoice::timeline, true, TimelineState::stopped,
                                   "13:30:42:17", false, startLine, lineColour},
                         ShownCase{"StoppedSilent", host, ModeChoice::timeline, false, TimelineState::stopped,
                                   "13:30:42:17", false, startLine, lineColour},
                         // Nothing is known of the play head: the time the timeline's start carries.
                         ShownCase{"NoPosition", host, ModeChoice::timeline, false, TimelineState::noPosition,
                                   "05:00:00:00", false, noPositionLine, warningColour},
                         ShownCase{"NotesModeIdle",
                                   host,
                                   ModeChoice::notes,
                                   false,
                                   TimelineState::playing,
                                   "05:00:00:00",
                                   false,
                                   nullptr,
                                   {}},
                         ShownCase{"NotesModeRunning",
                                   host,
                                   ModeChoice::notes,
                                   true,
                                   TimelineState::noPosition,
                                   "13:30:42:17",
                                   true,
                                   nullptr,
                                   {}},
                         ShownCase{"ApplicationWithTimelineStoredIdle",
                                   app,
                                   ModeChoice::timeline,
                                   false,
                                   TimelineState::noPosition,
                                   "05:00:00:00",
                                   false,
                                   nullptr,
                                   {}},
                         ShownCase{"ApplicationWithTimelineStoredRunning",
                                   app,
                                   ModeChoice::timeline,
                                   true,
                                   TimelineState::stopped,
                                   "13:30:42:17",
                                   true,
                                   nullptr,
                                   {}}),
        CaseName());
} // namespace
