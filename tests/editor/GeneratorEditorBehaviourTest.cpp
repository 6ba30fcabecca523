/*
 * Drives the preset area and the four Point IN dials of the generator window with simulated mouse,
 * wheel and text input, then checks the parameters, slots and tiles that result. Table rows carry
 * a name and a function; the parameterized tests build a fresh EditorRig, open the window and hand
 * the rig or one dial to that function. The rig holds the processor, the open editor and pointers
 * to its controls. An outside preset change is expected to show after the next rig.tick(), not at
 * once. ParameterWatch counts value changes and gestures, which tells the editor's own writes
 * apart.
 */
#include "EditorTestSupport.h"

#include "support/CaseName.h"

#include <functional>

using namespace editortest;

namespace
{
    void showOrHidePresets (EditorRig& rig)
    {
        click (*rig.parts.presets);
    }

    int shownPage (EditorRig& rig)
    {
        return rig.parts.page->getSelectedId();
    }

    std::vector<int> tileNumbers (EditorRig& rig)
    {
        std::vector<int> numbers;
        for (auto* tile : rig.parts.tiles)
            numbers.push_back (tile->presetNumber);
        return numbers;
    }

    // Builds the eight consecutive numbers a page is expected to carry. A page starts at (page -
    // 1) * 8 + 1, so page 4 is numbersFrom (25), which gives 25 to 32.
    std::vector<int> numbersFrom (int first)
    {
        std::vector<int> numbers;
        for (int n = first; n < first + 8; ++n)
            numbers.push_back (n);
        return numbers;
    }

    /** Index of the one active tile, -1 for none; -2 when more than one is marked. */
    int activeTile (EditorRig& rig)
    {
        // The first active tile replaces -1 with its index. A second one turns the result into -2,
        // and it stays -2 for any further tile, because found is then no longer -1.
        int found = -1;
        for (int k = 0; k < 8; ++k)
            if (rig.parts.tiles[(size_t) k]->isActive)
                found = found == -1 ? k : -2;
        return found;
    }

    // Sends a bare mouseUp with no mouseDown before it, so selection has to happen on release. The
    // call goes through juce::Component, where mouseUp is public, and virtual dispatch still
    // reaches the tile's own handler.
    void releaseOnTile (PresetMiniClock& tile)
    {
        static_cast<juce::Component&> (tile).mouseUp (mouseEventAt (tile, { 50, 40 }));
    }

    // Dereferences the lookup without a check. JUCE returns null for an unknown ID, so
    // ParamIds::preset has to be a registered parameter before this is called.
    juce::AudioProcessorParameter& presetParameter (EditorRig& rig)
    {
        return *rig.processor.parameters.getParameter (ParamIds::preset);
    }

    //==============================================================================
    struct Scenario
    {
        std::string name;
        std::function<void (EditorRig&)> run; // the window is open, the area hidden, one tick done
    };

    struct PresetArea : testing::TestWithParam<Scenario>
    {
    };

    TEST_P (PresetArea, Scenario)
    {
        EditorRig rig;
        rig.openEditor();
        // Stops here if a child control was not found, because the scenarios dereference the
        // pointers in rig.parts without checking them.
        ASSERT_TRUE (rig.parts.complete);
        rig.tick();
        GetParam().run (rig);
    }

    const Scenario scenarios[] = {
        { "ShowAndHideResizeAndKeepThePage",
          [] (EditorRig& rig)
          {
              showOrHidePresets (rig);
              EXPECT_EQ (rig.editor->getHeight(), 670);
              EXPECT_EQ (rig.parts.presets->getButtonText(), "PRESETS 1-127  -");
              EXPECT_TRUE (rig.parts.page->isVisible() && rig.parts.prevPage->isVisible() && rig.parts.nextPage->isVisible());
              for (auto* tile : rig.parts.tiles)
                  EXPECT_TRUE (tile->isVisible());

              click (*rig.parts.nextPage);
              click (*rig.parts.nextPage);
              click (*rig.parts.nextPage);
              EXPECT_EQ (shownPage (rig), 4);

              showOrHidePresets (rig);
              EXPECT_EQ (rig.editor->getWidth(), 900);
              EXPECT_EQ (rig.editor->getHeight(), 500);
              EXPECT_EQ (rig.parts.presets->getButtonText(), "PRESETS 1-127  +");
              EXPECT_FALSE (rig.parts.page->isVisible() || rig.parts.prevPage->isVisible() || rig.parts.nextPage->isVisible());
              for (auto* tile : rig.parts.tiles)
                  EXPECT_FALSE (tile->isVisible());

              showOrHidePresets (rig);
              EXPECT_EQ (shownPage (rig), 4);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (25));
          } },

        { "PageButtonsStopAtTheEnds",
          [] (EditorRig& rig)
          {
              showOrHidePresets (rig);
              EXPECT_FALSE (rig.parts.prevPage->isEnabled());
              EXPECT_TRUE (rig.parts.nextPage->isEnabled());
              click (*rig.parts.prevPage);
              // Calls the handler directly, past the button's disabled state, so the page limit
              // must hold inside the handler too and not depend on the button being greyed out.
              rig.parts.prevPage->onClick();
              EXPECT_EQ (shownPage (rig), 1);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (1));

              for (int i = 0; i < 20; ++i)
                  click (*rig.parts.nextPage);

              EXPECT_EQ (shownPage (rig), 16);
              EXPECT_TRUE (rig.parts.prevPage->isEnabled());
              EXPECT_FALSE (rig.parts.nextPage->isEnabled());
              rig.parts.nextPage->onClick();
              EXPECT_EQ (shownPage (rig), 16);

              // Presets 121 ... 127; the eighth place would be 128, which has no slot.
              EXPECT_EQ (tileNumbers (rig), numbersFrom (121));
              auto& last = *rig.parts.tiles[7];
              EXPECT_FALSE (last.isVisible());
              EXPECT_EQ (last.slotFrameNumber, -1);
              EXPECT_FALSE (last.isActive);
              // Preset 127 sits at index 127 - 121 = 6, so the seventh tile gets the mark while
              // the hidden eighth tile must stay unmarked.
              rig.setParameter (ParamIds::preset, 127.0f);
              rig.tick();
              EXPECT_EQ (activeTile (rig), 6);
              EXPECT_FALSE (last.isActive);

              click (*rig.parts.prevPage);
              EXPECT_EQ (shownPage (rig), 15);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (113));
              EXPECT_TRUE (last.isVisible());
          } },

        { "PageBoxChoosesThePage",
          [] (EditorRig& rig)
          {
              // The Point IN is still at its default of 05:00:00:00, so slot 35 receives 5 * 3600
              // * 25 = 450000 frames. On page 5 it is at index 35 - 33 = 2.
              rig.processor.savePointInToPreset (35);
              showOrHidePresets (rig);
              rig.parts.page->setSelectedId (5, juce::sendNotificationSync);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (33));
              EXPECT_EQ (rig.parts.tiles[2]->slotFrameNumber, 450000);
              EXPECT_EQ (rig.parts.tiles[3]->slotFrameNumber, -1);
              EXPECT_TRUE (rig.parts.prevPage->isEnabled() && rig.parts.nextPage->isEnabled());

              click (*rig.parts.nextPage);
              EXPECT_EQ (shownPage (rig), 6);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (41));
              EXPECT_EQ (rig.parts.tiles[2]->slotFrameNumber, -1);
          } },

        { "OutsidePresetChangeTurnsToItsPageWhileShown",
          [] (EditorRig& rig)
          {
              // The test's own setParameter calls change the same parameter, so gestureStarts is
              // checked here rather than valueChanges: a gesture would have to come from the
              // editor.
              ParameterWatch watch (presetParameter (rig));
              showOrHidePresets (rig);
              rig.setParameter (ParamIds::preset, 45.0f);
              // The page turns at the tick, not inside the parameter change. Preset 45 then lands
              // on page (45 - 1) / 8 + 1 = 6 in integer division, at index 45 - 41 = 4.
              EXPECT_EQ (shownPage (rig), 1);
              rig.tick();
              EXPECT_EQ (shownPage (rig), 6);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (41));
              EXPECT_EQ (activeTile (rig), 4);

              // Back to manual: the mark goes, the page stays.
              rig.setParameter (ParamIds::preset, 0.0f);
              rig.tick();
              EXPECT_EQ (shownPage (rig), 6);
              EXPECT_EQ (activeTile (rig), -1);
              EXPECT_EQ (watch.gestureStarts, 0) << "the editor wrote PRESET";
          } },

        { "OutsidePresetChangeWhileHiddenKeepsThePage",
          [] (EditorRig& rig)
          {
              rig.setParameter (ParamIds::preset, 45.0f);
              // This tick uses up the change while the area is hidden. Neither opening the area
              // nor the tick after it may turn the page later, and preset 45 has no tile on page 1
              // to mark.
              rig.tick();
              showOrHidePresets (rig);
              EXPECT_EQ (shownPage (rig), 1);
              EXPECT_EQ (tileNumbers (rig), numbersFrom (1));
              rig.tick();
              EXPECT_EQ (shownPage (rig), 1) << "the change was seen while hidden";
              EXPECT_EQ (activeTile (rig), -1);
          } },

        { "TilesFollowSlotsWhileHidden",
          [] (EditorRig& rig)
          {
              // One hour is 3600 * 25 = 90000 frames. The area is never opened in this scenario,
              // so tile contents and mark have to be refreshed for hidden tiles as well.
              rig.setPointIn ({ 1, 0, 0, 0 });
              rig.processor.savePointInToPreset (3);
              rig.setParameter (ParamIds::preset, 3.0f);
              rig.tick();
              EXPECT_EQ (rig.parts.tiles[2]->slotFrameNumber, 90000);
              EXPECT_EQ (activeTile (rig), 2);
          } },

        { "SelectingTheSelectedTileWritesNothing",
          [] (EditorRig& rig)
          {
              showOrHidePresets (rig);
              rig.setParameter (ParamIds::preset, 3.0f);
              rig.tick();
              // The watch is created after preset 3 is set, so its counts start at zero and cover
              // only the releases on the tiles below.
              ParameterWatch watch (presetParameter (rig));

              releaseOnTile (*rig.parts.tiles[2]);
              EXPECT_EQ (watch.gestureStarts, 0);
              EXPECT_EQ (watch.valueChanges, 0);

              releaseOnTile (*rig.parts.tiles[4]);
              EXPECT_EQ (rig.parameter (ParamIds::preset), 5.0f);
              EXPECT_EQ (watch.gestureStarts, 1);
              EXPECT_EQ (watch.gestureEnds, 1);
              EXPECT_EQ (watch.valueChanges, 1);

              // An empty slot can be selected too.
              releaseOnTile (*rig.parts.tiles[7]);
              EXPECT_EQ (rig.parameter (ParamIds::preset), 8.0f);
          } },

        { "SelectingInTheEditorKeepsThePage",
          [] (EditorRig& rig)
          {
              showOrHidePresets (rig);
              rig.parts.page->setSelectedId (3, juce::sendNotificationSync);
              releaseOnTile (*rig.parts.tiles[1]);
              EXPECT_EQ (rig.parameter (ParamIds::preset), 18.0f);

              // Its own page again, so the next tick changes nothing but the mark.
              rig.tick();
              EXPECT_EQ (shownPage (rig), 3);
              EXPECT_EQ (activeTile (rig), 1);
          } },

        { "SaveStoresThePointInAndSelects",
          [] (EditorRig& rig)
          {
              showOrHidePresets (rig);
              rig.setPointIn ({ 1, 0, 0, 0 });
              ParameterWatch watch (presetParameter (rig));

              click (rig.parts.tiles[1]->saveButton);
              EXPECT_EQ (rig.processor.readPresetSlot (2), 90000);
              EXPECT_EQ (rig.parameter (ParamIds::preset), 2.0f);
              EXPECT_EQ (watch.gestureStarts, 1);
              rig.tick();
              EXPECT_EQ (rig.parts.tiles[1]->slotFrameNumber, 90000);
              EXPECT_EQ (activeTile (rig), 1);

              // Saving into the active slot overwrites it and leaves PRESET alone.
              rig.setPointIn ({ 2, 0, 0, 0 });
              click (rig.parts.tiles[1]->saveButton);
              EXPECT_EQ (rig.processor.readPresetSlot (2), 180000);
              EXPECT_EQ (rig.parameter (ParamIds::preset), 2.0f);
              EXPECT_EQ (watch.gestureStarts, 1);
              rig.tick();
              EXPECT_EQ (rig.parts.tiles[1]->slotFrameNumber, 180000);
          } },

        { "SaveOnAnotherPageUsesThatPagesNumber",
          [] (EditorRig& rig)
          {
              showOrHidePresets (rig);
              rig.parts.page->setSelectedId (16, juce::sendNotificationSync);
              rig.setPointIn ({ 23, 59, 59, 24 });
              // Tile 6 on page 16 is 121 + 6 = 127. The stored value is 86399 * 25 + 24 = 2159999,
              // the last frame of a day at 25 fps. Slot 7 is what the tile's place alone would
              // give if the page were left out.
              click (rig.parts.tiles[6]->saveButton);
              EXPECT_EQ (rig.processor.readPresetSlot (127), 2159999);
              EXPECT_EQ (rig.parameter (ParamIds::preset), 127.0f);
              EXPECT_EQ (rig.processor.readPresetSlot (7), -1);
          } },
    };

    INSTANTIATE_TEST_SUITE_P (GeneratorEditorBehaviour, PresetArea, testing::ValuesIn (scenarios), CaseName());

    //==============================================================================
    // Every way a user edits a Point IN dial returns the selection to manual.
    struct Edit
    {
        std::string name;
        size_t slider;
        std::function<void (juce::Slider&)> perform;
        float valueAfter; // the dial's parameter afterwards; -1 for any value but the one before
    };

    struct UserEdit : testing::TestWithParam<Edit>
    {
    };

    TEST_P (UserEdit, ReturnsToManual)
    {
        const auto& edit = GetParam();
        EditorRig rig;
        rig.setPointIn ({ 9, 10, 11, 12 });
        rig.processor.savePointInToPreset (7);
        rig.setParameter (ParamIds::preset, 7.0f);
        rig.openEditor();
        rig.tick();
        // Confirms that opening the window left preset 7 selected. Without this, the check for 0
        // after the edit could succeed for the wrong reason.
        ASSERT_EQ (rig.parameter (ParamIds::preset), 7.0f);

        // Same order as rig.parts.sliders, so that one index picks a dial and its parameter.
        const char* ids[] = { ParamIds::hours, ParamIds::minutes, ParamIds::seconds, ParamIds::frames };
        const auto before = rig.parameter (ids[edit.slider]);
        auto& slider = *rig.parts.sliders[edit.slider];
        edit.perform (slider);
        EXPECT_EQ (rig.parameter (ParamIds::preset), 0.0f);

        // Drag and wheel distances depend on the slider's sensitivity, so those rows ask merely
        // for a changed value, while press, reset and typing have an exact result.
        if (edit.valueAfter < 0.0f)
            EXPECT_NE (rig.parameter (ids[edit.slider]), before);
        else
            EXPECT_EQ (rig.parameter (ids[edit.slider]), edit.valueAfter);

        // Already manual: a further edit writes nothing into PRESET.
        ParameterWatch watch (presetParameter (rig));
        edit.perform (slider);
        EXPECT_EQ (watch.gestureStarts, 0);
        EXPECT_EQ (watch.valueChanges, 0);
    }

    // A press without movement leaves the value at 9 but still counts as an edit. The release is
    // sent without modifiers because the button is up by then.
    void press (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        s.mouseDown (mouseEventAt (s, centre));
        s.mouseUp (mouseEventAt (s, centre, {}));
    }

    void dragUp (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        s.mouseDown (mouseEventAt (s, centre));
        s.mouseDrag (mouseEventAt (s, centre.translated (0, -30)));
        s.mouseUp (mouseEventAt (s, centre.translated (0, -30), {}));
    }

    void wheelUp (juce::Slider& s)
    {
        const juce::MouseWheelDetails wheel{ 0.0f, 0.5f, false, false, false };
        s.mouseWheelMove (mouseEventAt (s, s.getLocalBounds().getCentre().toFloat(), {}), wheel);
    }

    void doubleClick (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        // The click count of 2 goes on the press and the release as well, as JUCE delivers it for
        // the second click. The expected result is the dial's reset value, 5 for hours.
        s.mouseDown (mouseEventAt (s, centre, juce::ModifierKeys::leftButtonModifier, 2));
        s.mouseDoubleClick (mouseEventAt (s, centre, juce::ModifierKeys::leftButtonModifier, 2));
        s.mouseUp (mouseEventAt (s, centre, {}, 2));
    }

    // The slider's text box is a child Label, found by type. ASSERT_NE and FAIL return from this
    // helper alone, so the calling test carries on after a failure here.
    void typeSeventeen (juce::Slider& s)
    {
        for (auto* child : s.getChildren())
        {
            if (auto* box = dynamic_cast<juce::Label*> (child))
            {
                box->showEditor();
                ASSERT_NE (box->getCurrentTextEditor(), nullptr);
                box->getCurrentTextEditor()->setText ("17", false);
                box->hideEditor (false); // what Return or a click elsewhere does
                return;
            }
        }

        FAIL() << "no text box";
    }

    INSTANTIATE_TEST_SUITE_P (GeneratorEditorBehaviour, UserEdit,
                              testing::Values (Edit{ "PressOnHours", 0, press, 9.0f }, Edit{ "DragOnMinutes", 1, dragUp, -1.0f },
                                               Edit{ "WheelOnSeconds", 2, wheelUp, -1.0f },
                                               Edit{ "DoubleClickResetOnHours", 0, doubleClick, 5.0f },
                                               Edit{ "TypedValueInFrames", 3, typeSeventeen, 17.0f }),
                              CaseName());

    //==============================================================================
    // Changes that reach a dial from its parameter are no edit of the user's.
    TEST (GeneratorEditorBehaviour, OpeningTheWindowKeepsTheSelectedPreset)
    {
        EditorRig rig;
        rig.setPointIn ({ 1, 2, 3, 4 });
        rig.setParameter (ParamIds::preset, 9.0f);
        // Created before the window opens, so a write to PRESET during construction, when the
        // dials take up their parameters' values, would be counted.
        ParameterWatch watch (*rig.processor.parameters.getParameter (ParamIds::preset));

        rig.openEditor();
        rig.tick();
        EXPECT_EQ (rig.parameter (ParamIds::preset), 9.0f);
        EXPECT_EQ (rig.parts.sliders[0]->getValue(), 1.0);
        EXPECT_EQ (watch.valueChanges + watch.gestureStarts, 0);
    }

    TEST (GeneratorEditorBehaviour, HostAutomationAndRestoredStateKeepTheSelectedPreset)
    {
        EditorRig rig;
        rig.setParameter (ParamIds::preset, 9.0f);
        rig.openEditor();
        rig.tick();

        // Hours and frames change without a mouse event, as from host automation. The dials must
        // follow while preset 9 stays selected, which sets this path apart from a user's edit.
        rig.setParameter (ParamIds::hours, 7.0f);
        rig.setParameter (ParamIds::frames, 24.0f);
        rig.tick();
        EXPECT_EQ (rig.parts.sliders[0]->getValue(), 7.0);
        EXPECT_EQ (rig.parts.sliders[3]->getValue(), 24.0);
        EXPECT_EQ (rig.parameter (ParamIds::preset), 9.0f);

        // A state saved with other Point IN values and the same preset.
        juce::MemoryBlock state;
        rig.setParameter (ParamIds::minutes, 33.0f);
        rig.processor.getStateInformation (state);
        // Clears the minutes after saving, so the 33 seen at the end can have come from the
        // restored state alone.
        rig.setParameter (ParamIds::minutes, 0.0f);
        rig.processor.setStateInformation (state.getData(), (int) state.getSize());
        rig.tick();
        EXPECT_EQ (rig.parts.sliders[1]->getValue(), 33.0);
        EXPECT_EQ (rig.parameter (ParamIds::preset), 9.0f);
    }
} // namespace
