// The preset tiles as assistive technology and keyboard users meet them in the
// application's window, on the test's own X server: what a screen reader reads
// and presses through JUCE's accessibility handlers, and what Tab and Return
// do through the window's peer.

#include "app/StandaloneApplication.h"
#include "app/StandaloneSettings.h"
#include "editor/GeneratorEditor.h"
#include "editor/PresetMiniClock.h"
#include "processor/GeneratorProcessor.h"
#include "support/PendingMessages.h"
#include "support/ParameterValues.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{

    class PresetTileAccessibility : public testing::Test
    {
    protected:
        void SetUp() override
        {
            app.initialise ({});
            window = app.getMainWindow();
            processor = dynamic_cast<GeneratorProcessor*> (window->getAudioProcessor());
            editor = dynamic_cast<GeneratorEditor*> (processor->getActiveEditor());
            ASSERT_NE (editor, nullptr);

            for (auto* child : editor->getChildren())
            {
                if (auto* tile = dynamic_cast<PresetMiniClock*> (child))
                {
                    tiles.push_back (tile);
                }
                else if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    if (button->getButtonText().startsWith ("PRESETS"))
                        presetsButton = button;
                    else if (button->getButtonText() == ">")
                        nextPageButton = button;
                }
            }

            ASSERT_EQ (tiles.size(), 8u);
            ASSERT_NE (presetsButton, nullptr);
            ASSERT_NE (nextPageButton, nullptr);
        }

        void TearDown() override { app.shutdown(); }

        float parameter (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

        /** Presses through the accessibility handler, as a screen reader does, and
            lets the message loop deliver what that posts.
        */
        static void pressAccessibly (juce::Component& component)
        {
            auto* handler = component.getAccessibilityHandler();
            ASSERT_NE (handler, nullptr);
            ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
            deliverPendingMessages();
        }

        /** The editor's timer tick, which brings the tiles up to date. */
        void refresh() { editor->tick(); }

        static juce::String titleOf (juce::Component& component)
        {
            auto* handler = component.getAccessibilityHandler();
            return handler != nullptr ? handler->getTitle() : juce::String ("(no handler)");
        }

        ScratchFolder settingsFolder{"tovi-tile-a11y"};
        StandaloneApplication app{standaloneSettingsOptions (settingsFolder.folder),
                                  [] (const juce::String&, const juce::String&) {}};
        StandaloneWindow* window = nullptr;
        GeneratorProcessor* processor = nullptr;
        GeneratorEditor* editor = nullptr;
        std::vector<PresetMiniClock*> tiles;
        juce::TextButton* presetsButton = nullptr;
        juce::TextButton* nextPageButton = nullptr;
    };

    TEST_F (PresetTileAccessibility, TilesAreReadWithNumberAndTimeAndPressingSelects)
    {
        setParameterValue (*processor, ParamIds::hours, 13);
        setParameterValue (*processor, ParamIds::minutes, 30);
        processor->savePointInToPreset (5);
        setParameterValue (*processor, ParamIds::hours, 5);
        setParameterValue (*processor, ParamIds::minutes, 0);

        pressAccessibly (*presetsButton);
        refresh();
        ASSERT_TRUE (tiles[4]->isShowing());

        auto* handler = tiles[4]->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
        EXPECT_EQ (titleOf (*tiles[4]), "Preset 5, 13:30:00:00");
        EXPECT_EQ (titleOf (*tiles[5]), "Preset 6, empty");
        EXPECT_EQ (titleOf (tiles[4]->saveButton), "Save Point IN to preset 5");
        EXPECT_FALSE (handler->getCurrentState().isSelected());

        pressAccessibly (*tiles[5]);
        EXPECT_EQ (parameter (ParamIds::preset), 6.0f);
        refresh();
        EXPECT_TRUE (tiles[5]->getAccessibilityHandler()->getCurrentState().isSelected());

        // On the next page the same tiles stand for presets 9 ... 16.
        pressAccessibly (*nextPageButton);
        refresh();
        EXPECT_EQ (titleOf (*tiles[0]), "Preset 9, empty");
        EXPECT_EQ (titleOf (tiles[0]->saveButton), "Save Point IN to preset 9");

        // Its SAVE button saves the Point IN there and selects it.
        pressAccessibly (tiles[0]->saveButton);
        EXPECT_EQ (processor->readPresetSlot (9), frameNumberFromTimecode ({5, 0, 0, 0}));
        EXPECT_EQ (parameter (ParamIds::preset), 9.0f);
        refresh();
        EXPECT_EQ (titleOf (*tiles[0]), "Preset 9, 05:00:00:00");
    }

    TEST_F (PresetTileAccessibility, KeyboardUsersTabOntoATileAndSelectItWithReturn)
    {
        pressAccessibly (*presetsButton);
        refresh();

        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);

        // The window becomes the active one, as when the user switches to it.
        peer->handleFocusGain();

        // Tab on through the window until the third tile has the focus.
        juce::StringArray visited;

        for (int i = 0; i < 60 && !tiles[2]->hasKeyboardFocus (false); ++i)
        {
            ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey))) << "Tab did nothing";

            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                visited.add (focused->getName().isNotEmpty() ? focused->getName() : focused->getTitle());
        }

        ASSERT_TRUE (tiles[2]->hasKeyboardFocus (false))
            << "Tab never reached the tile; it visited: " << visited.joinIntoString (", ");

        ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (parameter (ParamIds::preset), 3.0f);

        // Tab once more: the tile's SAVE button.
        ASSERT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey)));
        EXPECT_TRUE (tiles[2]->saveButton.hasKeyboardFocus (false));
    }
} // namespace
