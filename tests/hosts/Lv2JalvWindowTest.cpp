// The LV2 plug-in's own window in a real host: jalv.gtk3 shows it on an X
// server and a JACK server of the test's own, suil embedding JUCE's X11 window
// in GTK's. What the X server holds of the host's window must be, in the
// plug-in's 900 x 500 area, exactly the editor's headless picture of the same
// state under the LV2 wrapper.

#include "HostedEditorPicture.h"
#include "ProcessSupport.h"
#include "XScreenshot.h"
#include "XWindows.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    constexpr const char* pluginUri = "urn:tovi-software:ltc-generator";
    constexpr const char* pluginName = "Tovi LTC Generator";
    constexpr int screenWidth = 1280, screenHeight = 1024;
    constexpr double jackRate = 48000.0; // startJackServer's dummy driver

    std::string logOf (const ScratchFolder& work, const char* name)
    {
        return work.folder.getChildFile (name).loadFileAsString().toStdString();
    }

    TEST (Lv2JalvWindow, ShowsTheEditorsHeadlessPictureOfTheDefaultsAtTheJackRate)
    {
        const ScratchFolder work ("tovi-jalv-window");
        const XvfbServer xServer (screenWidth, screenHeight);
        ASSERT_TRUE (xServer.started()) << "Xvfb did not start";
        const auto& display = xServer.displayName();

        // jalv needs JACK; a server of the test's own, which nothing else
        // starts behind its back.
        const JackTurn turn;
        ASSERT_TRUE (turn.taken()) << "another test run on this machine kept its JACK clients";
        const auto serverName = "tovi-jalv-window-" + std::to_string (::getpid());
        const auto jackServer = startJackServer (turn, serverName, work.folder.getChildFile ("jackd.log"));
        ASSERT_NE (jackServer, nullptr) << "the JACK server did not start:\n" << logOf (work, "jackd.log");

        // Without NO_AT_BRIDGE GTK would look for the desktop's accessibility bus.
        std::vector<std::string> command{"env",
                                         "DISPLAY=" + display,
                                         "JACK_DEFAULT_SERVER=" + serverName,
                                         "JACK_NO_START_SERVER=1",
                                         "LV2_PATH=" + std::string (TOVI_LV2_BUNDLE_FOLDER) + ":/usr/lib/lv2",
                                         "NO_AT_BRIDGE=1"};

        // A sanitizer build's plug-in brings the sanitizer's runtime with it.
        // Preloaded, as the MIDI run preloads it into jalv, it hangs jalv.gtk3
        // as GTK starts (on glibc's bindtextdomain lock); loaded with the
        // plug-in it cannot own malloc, but still checks the plug-in's stack
        // and globals, and UBSan its arithmetic. jalv's own leaks are not ours.
        if (!std::string (TOVI_SANITIZER_RUNTIME).empty())
            command.emplace_back ("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");

        for (const auto* argument : {"jalv.gtk3", "-n", "tovi-window", pluginUri})
            command.emplace_back (argument);

        SpawnedProcess jalv (command, work.folder.getChildFile ("jalv.log"));

        const auto jalvEnded = [&jalv] { return jalv.waitForExit (0.0).has_value(); };

        // jalv names its window after the plug-in.
        unsigned long hostWindow = 0;
        waitUntil ([&] { return (hostWindow = findTopLevelXWindow (display, pluginName)) != 0 || jalvEnded(); }, 60.0);
        ASSERT_NE (hostWindow, 0u) << "jalv.gtk3 showed no window" << (jalvEnded() ? " and ended" : "") << ":\n"
                                   << logOf (work, "jalv.log");

        // Nothing under the pointer: a button under it would be drawn lit.
        ASSERT_TRUE (moveXPointer (display, {screenWidth - 1, screenHeight - 1}));

        // The plug-in's own window, once suil has embedded it, is the only one
        // inside the host's that holds none itself. jalv prepares the plug-in
        // at the JACK server's rate; until then the window shows HOST 0.0 kHz,
        // and the rate within a refresh after.
        const auto expected = headlessEditorPicture (juce::AudioProcessor::wrapperType_LV2, jackRate, 256);
        XWindowArea pluginWindow;
        juce::Image shown;
        waitUntil (
            [&]
            {
                const auto innermost = innermostXWindowsInside (display, hostWindow);

                if (innermost.size() != 1)
                    return jalvEnded();

                pluginWindow = innermost.front();
                const auto hostPicture = captureXWindow (display, hostWindow);
                shown = hostPicture.isValid() ? hostPicture.getClippedImage (pluginWindow.bounds).createCopy()
                                              : juce::Image();
                return countDifferingPixels (shown, expected) == 0 || jalvEnded();
            },
            30.0);

        ASSERT_NE (pluginWindow.id, 0u) << "no plug-in window inside jalv's:\n" << logOf (work, "jalv.log");
        EXPECT_EQ (pluginWindow.bounds.getWidth(), 900);
        EXPECT_EQ (pluginWindow.bounds.getHeight(), 500);
        EXPECT_TRUE (showsTheSamePixels (shown, expected, "lv2-in-jalv")) << logOf (work, "jalv.log");
        EXPECT_FALSE (jalvEnded()) << "jalv ended:\n" << logOf (work, "jalv.log");
    }
} // namespace
