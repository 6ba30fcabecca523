// The VST3's window opened the way a DAW opens it: JUCE's hosting asks the
// plug-in for its view (IPlugView), and the host's plug-in window, on an X
// server of the test's own, attaches the view to an X window of its own, in
// which the plug-in's JUCE draws its editor.

#include "BuiltVst3.h"
#include "HostedEditorPicture.h"
#include "ProcessSupport.h"
#include "XScreenshot.h"
#include "XWindows.h"

#include "support/PendingMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // The far corner of the screen of HostWindowTestMain's X server.
    const juce::Point<int> screenCorner{1279, 1023};

    /** Runs the host's message loop, which serves the plug-in's X events and
        timers too (through the run loop the host hands to its view), until the
        condition holds; false when timeoutSeconds pass first.
    */
    bool runHostUntil (const std::function<bool()>& condition, double timeoutSeconds)
    {
        return waitUntil (
            [&]
            {
                deliverPendingMessages();

                return condition();
            },
            timeoutSeconds);
    }

    /** A DAW's window for a plug-in's editor. */
    struct HostPluginWindow : juce::DocumentWindow
    {
        explicit HostPluginWindow (juce::AudioProcessorEditor* editor)
            : DocumentWindow ("Tovi LTC Generator (VST3)", juce::Colours::black, 0, true)
        {
            setUsingNativeTitleBar (false);
            setContentOwned (editor, true);
            setTopLeftPosition (0, 0);
            setVisible (true);
        }
    };

    TEST (Vst3HostEditor, OpensThroughThePluginsViewAndShowsTheEditorsHeadlessPicture)
    {
        // The X server of the tests' own (HostWindowTestMain.cpp).
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr);
        const std::string display (std::getenv ("DISPLAY"));

        auto plugin = loadBuiltVst3 (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());

        auto* editor = plugin->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        auto window = std::make_unique<HostPluginWindow> (editor);
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto hostWindow = (unsigned long)peer->getNativeHandle();

        // Nothing under the pointer: a button under it would be drawn lit.
        ASSERT_TRUE (moveXPointer (display, screenCorner));

        // The view attaches once the window shows; the plug-in's window is then
        // the only one inside the host's that holds none itself.
        const auto expected = headlessEditorPicture (juce::AudioProcessor::wrapperType_VST3, 48000.0, 512);
        XWindowArea pluginWindow;
        juce::Image shown;
        runHostUntil (
            [&]
            {
                const auto innermost = innermostXWindowsInside (display, hostWindow);

                if (innermost.size() != 1)
                    return false;

                pluginWindow = innermost.front();
                const auto hostPicture = captureXWindow (display, hostWindow);
                shown = hostPicture.isValid() ? hostPicture.getClippedImage (pluginWindow.bounds).createCopy()
                                              : juce::Image();
                return countDifferingPixels (shown, expected) == 0;
            },
            30.0);

        ASSERT_NE (pluginWindow.id, 0u) << "no plug-in window inside the host's";

        // The size the view asked for, on the host's side and on the X server.
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 500);
        EXPECT_EQ (pluginWindow.bounds.getWidth(), 900);
        EXPECT_EQ (pluginWindow.bounds.getHeight(), 500);
        EXPECT_TRUE (showsTheSamePixels (shown, expected, "vst3-in-juce-host"));

        // Closing the window closes the view before the plug-in goes.
        window.reset();
        runHostUntil ([] { return true; }, 1.0);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }
} // namespace
