// The frame-rate box, the level bar and the user-bits panel as assistive
// technology and keyboard users meet them in the application's window, on the
// test's own X server: what a screen reader reads and sets through JUCE's
// accessibility handlers, and what Tab, Return and Escape do through the
// window's peer.

#include "app/StandaloneApplication.h"
#include "app/StandaloneSettings.h"
#include "editor/GeneratorEditor.h"
#include "editor/UserBitsPanel.h"
#include "processor/GeneratorProcessor.h"
#include "support/PendingMessages.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{

    class FrameFormatAccessibility : public testing::Test
    {
    protected:
        void SetUp() override
        {
            app.initialise ({});
            window = app.getMainWindow();
            processor = dynamic_cast<GeneratorProcessor*> (window->getAudioProcessor());
            auto* editor = dynamic_cast<GeneratorEditor*> (processor->getActiveEditor());
            ASSERT_NE (editor, nullptr);

            for (auto* child : editor->getChildren())
            {
                if (child->getTitle() == "Frame Rate")
                    rateBox = dynamic_cast<juce::ComboBox*> (child);
                else if (child->getTitle() == "Output Level")
                    level = dynamic_cast<juce::Slider*> (child);
                else if (child->getTitle() == "User Bits")
                    userBitsButton = dynamic_cast<juce::TextButton*> (child);
                else if (auto* found = dynamic_cast<UserBitsPanel*> (child))
                    panel = found;
            }

            ASSERT_TRUE (rateBox != nullptr && level != nullptr && userBitsButton != nullptr && panel != nullptr);
        }

        void TearDown() override { app.shutdown(); }

        float parameter (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

        static juce::AccessibilityHandler& handlerOf (juce::Component& component)
        {
            auto* handler = component.getAccessibilityHandler();
            EXPECT_NE (handler, nullptr);
            return *handler;
        }

        /** Sends a key to the window as the X server would deliver it. */
        bool press (const juce::KeyPress& key)
        {
            const auto handled = window->getPeer()->handleKeyPress (key);
            deliverPendingMessages();
            return handled;
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
                press (juce::KeyPress (0, juce::ModifierKeys(), c));
        }

        static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

        ScratchFolder settingsFolder{"tovi-frame-format-a11y"};
        StandaloneApplication app{standaloneSettingsOptions (settingsFolder.folder),
                                  [] (const juce::String&, const juce::String&) {}};
        StandaloneWindow* window = nullptr;
        GeneratorProcessor* processor = nullptr;
        juce::ComboBox* rateBox = nullptr;
        juce::Slider* level = nullptr;
        juce::TextButton* userBitsButton = nullptr;
        UserBitsPanel* panel = nullptr;
    };

    TEST_F (FrameFormatAccessibility, ScreenReadersReadAndSetTheNewControls)
    {
        auto& rate = handlerOf (*rateBox);
        // JUCE reads a combo box as its selected item, then its description.
        EXPECT_EQ (rate.getTitle(), "25 FPS");
        EXPECT_EQ (rate.getDescription(), "Frame Rate");

        auto& bar = handlerOf (*level);
        EXPECT_EQ (bar.getTitle(), "Output Level");
        ASSERT_NE (bar.getValueInterface(), nullptr);
        EXPECT_EQ (bar.getValueInterface()->getCurrentValueAsString(), "LEVEL  -6.0 dB");
        bar.getValueInterface()->setValue (-18.0);
        EXPECT_FLOAT_EQ (parameter (ParamIds::level), -18.0f);

        auto& button = handlerOf (*userBitsButton);
        EXPECT_EQ (button.getTitle(), "User Bits");
        EXPECT_EQ (button.getDescription(), "USER BITS  OFF");
        ASSERT_TRUE (button.getActions().invoke (juce::AccessibilityActionType::press));
        deliverPendingMessages();
        ASSERT_TRUE (panel->isShowing());

        EXPECT_EQ (handlerOf (panel->modeBox).getTitle(), "OFF");
        EXPECT_EQ (handlerOf (panel->modeBox).getDescription(), "User Bits");
        EXPECT_EQ (handlerOf (panel->dateField).getTitle(), "User bits date");
        EXPECT_EQ (handlerOf (panel->doneButton).getTitle(), "Close the user bits settings");

        auto& digits = handlerOf (panel->digitsField);
        EXPECT_EQ (digits.getTitle(), "Fixed user bits");
        EXPECT_EQ (digits.getDescription(), "Eight hexadecimal digits, 0 to 9 and A to F");
        ASSERT_NE (digits.getTextInterface(), nullptr);

        // Text a screen reader puts in the field is entered as the user's own.
        digits.grabFocus();
        digits.getTextInterface()->setText ("C0FFEE42");
        ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (processor->getFixedUserBits(), 0xc0ffee42u);
        EXPECT_EQ (parameter (ParamIds::userBits), (float)UserBitsChoice::fixed);
        EXPECT_EQ (digits.getTextInterface()->getAllText(), "C0FFEE42");
    }

    TEST_F (FrameFormatAccessibility, KeyboardUsersTabOntoTheControlsAndThroughThePanel)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleFocusGain();

        // Tab on through the window: the rate box, the level bar and the
        // user-bits button come in that order.
        std::vector<juce::Component*> reached;

        for (int i = 0; i < 60 && !userBitsButton->hasKeyboardFocus (false); ++i)
        {
            ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::tabKey))) << "Tab did nothing";

            if (focused() == rateBox || focused() == level)
                reached.push_back (focused());

            // The level bar shows that it has the focus, as the tiles do.
            if (focused() == level)
            {
                const auto picture = level->createComponentSnapshot (level->getLocalBounds());
                EXPECT_EQ (picture.getPixelAt (0, level->getHeight() / 2), juce::Colour (juce::Colours::white));
                EXPECT_EQ (picture.getPixelAt (level->getWidth() - 1, 1), juce::Colour (juce::Colours::white));
            }
        }

        EXPECT_NE (level->createComponentSnapshot (level->getLocalBounds()).getPixelAt (0, level->getHeight() / 2),
                   juce::Colour (juce::Colours::white))
            << "the ring stays after the focus moved on";

        ASSERT_TRUE (userBitsButton->hasKeyboardFocus (false)) << "Tab never reached the user-bits button";
        EXPECT_EQ (reached, (std::vector<juce::Component*>{rateBox, level}));

        // Return opens the panel, its first control focused; Tab stays inside it.
        ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
        ASSERT_TRUE (panel->isShowing());
        EXPECT_TRUE (panel->modeBox.hasKeyboardFocus (false));

        ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::tabKey)));
        ASSERT_TRUE (panel->digitsField.hasKeyboardFocus (false));
        type ("0123ABCX");
        press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (processor->getFixedUserBits(), 0u) << "refused digits were stored";
        EXPECT_TRUE (panel->hintLabel.getText().contains ("refused"));

        panel->digitsField.selectAll();
        type ("0123ABCD");
        press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (processor->getFixedUserBits(), 0x0123abcdu);

        for (auto* next :
             std::initializer_list<juce::Component*>{&panel->dateField, &panel->doneButton, &panel->modeBox})
        {
            ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::tabKey)));
            EXPECT_EQ (focused(), next);
        }

        // Escape closes it and gives the focus back to its button.
        ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (panel->isVisible());
        EXPECT_TRUE (userBitsButton->hasKeyboardFocus (false));
    }
} // namespace
