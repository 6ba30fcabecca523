// The built application as a user runs it: on an X server of its own, with a
// home folder of its own and a JACK server with the dummy driver as its sound
// card. The pointer clicks the window's buttons; jack_capture records what the
// application sends, and libltc decodes it.
//
// MIDI into the application cannot be tested here: these machines have no ALSA
// sequencer, so no MIDI input exists to enable.

#include "ProcessSupport.h"
#include "XScreenshot.h"
#include "support/CaseName.h"
#include "support/LtcDecoding.h"
#include "support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace
{
    constexpr const char* productName = "Tovi LTC Generator";
    constexpr double jackRate = 48000.0;
    constexpr int screenWidth = 1280, screenHeight = 1024;

    // There is no window manager under Xvfb and the window asks for no native
    // title bar: JUCE draws its own, 26 pixels high with the close button at
    // its right end, and a 1-pixel frame around it and the 900 x 500 editor.
    constexpr int frame = 1, titleBarHeight = 26;
    constexpr int windowWidth = 900 + 2 * frame;
    constexpr int windowHeight = 500 + titleBarHeight + 2 * frame;

    // JUCE's Options button in the title bar is at 8, 6, 60 x (title bar - 8).
    const juce::Point<int> optionsButtonCentre{8 + 30, 6 + (titleBarHeight - 8) / 2};

    // The editor's "RUN / STOP" button is at 440, 277, 180 x 32.
    const juce::Point<int> runButtonCentre{frame + 440 + 90, frame + titleBarHeight + 277 + 16};

    // JUCE's title-bar buttons are 1.2 title bars wide, the close button last.
    const juce::Point<int> closeButtonCentre{windowWidth - frame - (int)(titleBarHeight * 1.2) / 2,
                                             frame + titleBarHeight / 2};

    juce::String firstLine (const std::string& text)
    {
        return juce::String (text).upToFirstOccurrenceOf ("\n", false, false).trim();
    }

    int xwininfoValue (const std::string& info, const char* label)
    {
        return juce::String (info).fromFirstOccurrenceOf (label, false, false).trim().getIntValue();
    }

    /** Whether the window has been painted: its pixels hold many colours. */
    bool looksPainted (const juce::Image& image, size_t minimumColours = 30)
    {
        if (!image.isValid())
            return false;

        std::set<juce::uint32> colours;

        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return colours.size() >= minimumColours;
    }

    void saveScreenshot (const juce::Image& image, const juce::String& name)
    {
        const auto file = juce::File (TOVI_APP_SCREENSHOT_DIR).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        if (juce::FileOutputStream out (file); out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** A home folder of the test's own. */
    struct ScratchHome : ApplicationHome
    {
        ScratchHome() : ApplicationHome ("tovi-app-home") {}
    };

    //==============================================================================
    class StandaloneEndToEnd : public testing::Test
    {
    protected:
        void SetUp() override
        {
            xServer = std::make_unique<XvfbServer> (screenWidth, screenHeight);
            ASSERT_TRUE (xServer->started()) << "Xvfb did not start";
            ::setenv ("DISPLAY", xServer->displayName().c_str(), 1);

            // A server name of the test's own, which the application, jack_lsp
            // and jack_capture all find through JACK_DEFAULT_SERVER.
            const auto serverName = "tovi-app-test-" + std::to_string (::getpid());
            ::setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
            ::setenv ("JACK_NO_START_SERVER", "1", 1);

            ASSERT_TRUE (jackTurn.taken()) << "another test run on this machine kept its JACK clients";
            jackServer = startJackServer (jackTurn, serverName, home.folder.getChildFile ("jackd.log"));
            ASSERT_NE (jackServer, nullptr) << "the JACK server did not start:\n" << log ("jackd.log");
        }

        void TearDown() override
        {
            capture.reset();
            app.reset();
            jackServer.reset();
            xServer.reset();
        }

        std::string log (const char* name) const
        {
            return home.folder.getChildFile (name).loadFileAsString().toStdString();
        }

        std::string jackPorts (bool withConnections = false) const
        {
            return withConnections ? runCommand ({"jack_lsp", "-c"}).output : runCommand ({"jack_lsp"}).output;
        }

        void click (const juce::String& windowId, juce::Point<int> where) const
        {
            const auto result = runCommand ({"xdotool", "mousemove", "--window", windowId.toStdString(),
                                             std::to_string (where.x), std::to_string (where.y), "click", "1"});
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }

        /** The id of the visible window with exactly this title, once it shows. */
        juce::String waitForWindow (const juce::String& title, double timeoutSeconds = 20.0) const
        {
            juce::String id;

            const auto shown = waitUntil (
                [&]
                {
                    const auto found = runCommand (
                        {"xdotool", "search", "--onlyvisible", "--name", ("^" + title + "$").toStdString()});
                    id = firstLine (found.output);
                    return found.exitCode == 0 && id.isNotEmpty() && id.containsOnly ("0123456789");
                },
                timeoutSeconds);

            return shown ? id : juce::String();
        }

        bool windowIsGone (const juce::String& title, double timeoutSeconds = 20.0) const
        {
            return waitUntil (
                [&]
                {
                    return runCommand (
                               {"xdotool", "search", "--onlyvisible", "--name", ("^" + title + "$").toStdString()})
                               .exitCode != 0;
                },
                timeoutSeconds);
        }

        /** What the window shows, once it has been painted. */
        juce::Image paintedImageOf (const juce::String& windowId) const
        {
            juce::Image image;
            waitUntil (
                [&] {
                    return looksPainted (
                        image = captureXWindow (xServer->displayName(), (unsigned long)windowId.getLargeIntValue()));
                },
                20.0);
            return image;
        }

        /** Opens the Options menu in the title bar and picks its n-th item
            (1 ... 4) with the keyboard. The menu opens under the pointer with
            the first item or none highlighted; from either, Up wraps round to
            the last item, and Down from there to the first.
        */
        void chooseOptionsItem (const juce::String& windowId, int n) const
        {
            click (windowId, optionsButtonCentre);
            ASSERT_TRUE (waitForWindow ("menu").isNotEmpty()) << "the Options menu did not open";

            std::vector<std::string> keys{"xdotool", "key", "Up"};

            for (int i = 0; i < n % 4; ++i)
                keys.push_back ("Down");

            keys.push_back ("Return");
            ASSERT_EQ (runCommand (keys).exitCode, 0);
            ASSERT_TRUE (windowIsGone ("menu"));
        }

        ScratchHome home;
        std::unique_ptr<XvfbServer> xServer;
        JackTurn jackTurn;
        std::unique_ptr<SpawnedProcess> jackServer, app, capture;
    };

    TEST_F (StandaloneEndToEnd, ClickOnRunSendsLtcAndTheCloseButtonStoresTheSettings)
    {
        // JUCE would open ALSA first; here the JACK server is the sound card.
        const auto settingsFile = home.settingsFile();
        ASSERT_TRUE (home.writeJackSettings());

        app = std::make_unique<SpawnedProcess> (std::vector<std::string>{TOVI_STANDALONE_APP},
                                                home.folder.getChildFile ("app.log"));

        // The window, found by its title on the X server.
        const auto windowId = waitForWindow (productName, 30.0);
        ASSERT_TRUE (windowId.isNotEmpty())
            << "no window appeared; the application wrote:\n"
            << log ("app.log");

        EXPECT_EQ (firstLine (runCommand ({"xdotool", "getwindowname", windowId.toStdString()}).output), productName);

        const auto info = runCommand ({"xwininfo", "-id", windowId.toStdString()}).output;
        EXPECT_EQ (xwininfoValue (info, "Width:"), windowWidth) << info;
        EXPECT_EQ (xwininfoValue (info, "Height:"), windowHeight) << info;
        EXPECT_EQ (xwininfoValue (info, "Absolute upper-left X:"), (screenWidth - windowWidth) / 2) << "not centred\n"
                                                                                                    << info;
        EXPECT_EQ (xwininfoValue (info, "Absolute upper-left Y:"), (screenHeight - windowHeight) / 2) << "not centred\n"
                                                                                                      << info;

        const auto idle = paintedImageOf (windowId);
        ASSERT_TRUE (looksPainted (idle)) << "the window was never painted";
        saveScreenshot (idle, "standalone-idle.png");

        // Options > Audio/MIDI Settings... shows JUCE's device dialog, which
        // Escape closes.
        chooseOptionsItem (windowId, 1);
        const auto settingsDialog = waitForWindow ("Audio/MIDI Settings");
        ASSERT_TRUE (settingsDialog.isNotEmpty()) << "no Audio/MIDI Settings dialog";
        saveScreenshot (paintedImageOf (settingsDialog), "standalone-audio-midi-settings.png");
        EXPECT_EQ (xwininfoValue (runCommand ({"xwininfo", "-id", settingsDialog.toStdString()}).output, "Width:"),
                   500 + 2 * frame);
        ASSERT_EQ (runCommand ({"xdotool", "key", "Escape"}).exitCode, 0);
        ASSERT_TRUE (windowIsGone ("Audio/MIDI Settings"));

        // Options > Save current state... asks for a file in JUCE's file
        // browser: a click into its file name box (above the button row at its
        // foot), a full path typed, and Return to take the path and again to save.
        const auto stateFile = home.folder.getChildFile ("show one.tovistate");
        chooseOptionsItem (windowId, 2);
        const auto saveDialog = waitForWindow ("Save current state");
        ASSERT_TRUE (saveDialog.isNotEmpty()) << "no Save current state dialog";
        const auto saveInfo = runCommand ({"xwininfo", "-id", saveDialog.toStdString()}).output;
        click (saveDialog, {xwininfoValue (saveInfo, "Width:") / 2, xwininfoValue (saveInfo, "Height:") - 63});
        ASSERT_EQ (
            runCommand ({"xdotool", "key", "ctrl+a", "type", "--delay", "5", stateFile.getFullPathName().toStdString()})
                .exitCode,
            0);
        // The first Return takes the typed path (the browser moves to its folder),
        // the next one saves. A slow machine takes its time over the first, so
        // Return is pressed again only while the dialog is still there.
        bool dialogClosed = false;
        for (int press = 1; press <= 5 && ! dialogClosed; ++press)
        {
            ASSERT_EQ (runCommand ({"xdotool", "key", "Return"}).exitCode, 0);
            dialogClosed = windowIsGone ("Save current state", 2.0 * press);
        }
        ASSERT_TRUE (dialogClosed) << "the Save current state dialog stayed open";
        ASSERT_TRUE (waitUntil ([&] { return stateFile.existsAsFile(); }, 10.0)) << "the state file was not written";

        juce::MemoryBlock savedState;
        ASSERT_TRUE (stateFile.loadFileAsData (savedState));
        const auto savedXml = juce::AudioProcessor::getXmlFromBinary (savedState.getData(), (int)savedState.getSize());
        ASSERT_NE (savedXml, nullptr);
        EXPECT_TRUE (savedXml->hasTagName ("TOVI_LTC_GEN"));

        // The device opened with two outputs and no input.
        ASSERT_TRUE (waitUntil (
            [&] { return juce::String (jackPorts()).contains (juce::String (productName) + ":out_2"); }, 20.0))
            << "the application's JACK ports did not appear:\n"
            << jackPorts() << log ("app.log");
        const auto ports = juce::String (jackPorts());
        EXPECT_TRUE (ports.contains (juce::String (productName) + ":out_1"));
        EXPECT_FALSE (ports.contains (juce::String (productName) + ":in_")) << ports;

        // Record both outputs for six seconds, and press RUN / STOP once the
        // recorder is connected.
        const auto wavFile = home.folder.getChildFile ("capture.wav");
        capture = std::make_unique<SpawnedProcess> (
            std::vector<std::string>{"jack_capture", "--disable-console", "--no-stdin", "--recording-time", "6",
                                     "--port", std::string (productName) + ":out_1", "--port",
                                     std::string (productName) + ":out_2", wavFile.getFullPathName().toStdString()},
            home.folder.getChildFile ("capture.log"));
        ASSERT_TRUE (waitUntil (
            [&]
            {
                const auto connections = juce::String (runCommand ({"jack_lsp", "-c", "jack_capture"}).output);
                return connections.contains (juce::String (productName) + ":out_1") &&
                       connections.contains (juce::String (productName) + ":out_2");
            },
            20.0))
            << "jack_capture did not connect:\n"
            << jackPorts (true) << log ("capture.log");

        click (windowId, runButtonCentre);

        ASSERT_EQ (capture->waitForExit (60.0), 0) << log ("capture.log");
        saveScreenshot (captureXWindow (xServer->displayName(), (unsigned long)windowId.getLargeIntValue()),
                        "standalone-running.png");

        // What was recorded: silence until the click, then LTC from 05:00:00:00
        // on, every frame in order at its place, the same on both channels.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavFile));
        ASSERT_NE (reader, nullptr) << log ("capture.log");
        ASSERT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, jackRate);

        juce::AudioBuffer<float> recorded (2, (int)reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true));

        std::vector<float> left (recorded.getReadPointer (0), recorded.getReadPointer (0) + recorded.getNumSamples());
        const auto firstSound =
            std::find_if (left.begin(), left.end(), [] (float s) { return s != 0.0f; }) - left.begin();
        ASSERT_LT (firstSound, (long)left.size()) << "the recording is silent";
        EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (recorded.getReadPointer (0), recorded.getNumSamples()),
                   juce::Range<float> (-0.5f, 0.5f));

        for (int i = 0; i < recorded.getNumSamples(); ++i)
            ASSERT_EQ (recorded.getSample (0, i), recorded.getSample (1, i)) << "the channels differ at sample " << i;

        // Decoded from the first sound on: libltc needs a few edges to lock on
        // and, after silence, would miss the first frame.
        const auto frames = decodeLtc (std::vector<float> (left.begin() + firstSound, left.end()), jackRate);
        ASSERT_GE (frames.size(), 25u) << "less than a second of LTC was decoded";
        EXPECT_EQ (frames.front().time, (Timecode{5, 0, 0, 0}));
        EXPECT_EQ (checkContinuousFrames (frames, {5, 0, 0, 0}, jackRate, 0), "") << "jack_capture:\n"
                                                                                  << log ("capture.log") << "jackd:\n"
                                                                                  << log ("jackd.log");

        // The window's own close button ends the application, which stores
        // its settings on the way out.
        click (windowId, closeButtonCentre);
        ASSERT_EQ (app->waitForExit (30.0), 0) << log ("app.log");

        juce::PropertiesFile saved (settingsFile, juce::PropertiesFile::Options());
        EXPECT_EQ (saved.getValue ("lastStateFile"), stateFile.getFullPathName());
        EXPECT_EQ (saved.getIntValue ("windowX", -1), (screenWidth - windowWidth) / 2);
        EXPECT_EQ (saved.getIntValue ("windowY", -1), (screenHeight - windowHeight) / 2);
        EXPECT_TRUE (saved.containsKey ("shouldMuteInput"));
        EXPECT_TRUE (saved.getBoolValue ("shouldMuteInput", false));

        const auto audioSetup = saved.getXmlValue ("audioSetup");
        ASSERT_NE (audioSetup, nullptr);
        EXPECT_EQ (audioSetup->getStringAttribute ("deviceType"), "JACK");
        EXPECT_EQ (audioSetup->getStringAttribute ("audioOutputDeviceName"), "system");

        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")));
        const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
        ASSERT_NE (stateXml, nullptr);
        EXPECT_TRUE (stateXml->hasTagName ("TOVI_LTC_GEN"));

        auto* run = stateXml->getChildByAttribute ("id", "RUN");
        ASSERT_NE (run, nullptr);
        EXPECT_EQ (run->getDoubleAttribute ("value"), 1.0) << "the state stored on closing is the one running";
    }

    /** The editor's part of a picture of the window: below the title bar, inside the frame. */
    juce::Image editorPart (const juce::Image& window, int editorHeight)
    {
        return window.getClippedImage ({frame, frame + titleBarHeight, 900, editorHeight}).createCopy();
    }

    /** "" when the two pictures are the same pixel for pixel, else where they differ. */
    std::string pictureDifference (const juce::Image& shown, const juce::Image& expected)
    {
        if (shown.getBounds() != expected.getBounds())
            return "the pictures are " + shown.getBounds().toString().toStdString() + " and " +
                   expected.getBounds().toString().toStdString();

        int differing = 0;
        juce::Point<int> first;

        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (shown.getPixelAt (x, y) != expected.getPixelAt (x, y) && differing++ == 0)
                    first = {x, y};

        if (differing == 0)
            return "";

        return std::to_string (differing) + " pixels differ, the first at " + first.toString().toStdString() + " (" +
               shown.getPixelAt (first.x, first.y).toDisplayString (true).toStdString() + " instead of " +
               expected.getPixelAt (first.x, first.y).toDisplayString (true).toStdString() + ")";
    }

    // The window repaints only what changes while LTC runs; what the X server
    // shows after a session must be what the window paints in one pass when
    // it opens on the same state: the application is started again with the
    // settings (and so the state) that it stored on closing, and its first
    // paint is a whole one.
    TEST_F (StandaloneEndToEnd, AfterASessionTheWindowShowsWhatAWholeRepaintDraws)
    {
        const auto settingsFile = home.settingsFile();
        ASSERT_TRUE (home.writeJackSettings());

        // In the editor: PRESETS at 16, 471 (210 x 27); with the preset area
        // shown, the first tile at 9, 527 with its save button at 8, 104
        // (91 x 24) in it.
        const auto inWindow = [] (int x, int y) { return juce::Point<int> (frame + x, frame + titleBarHeight + y); };
        const auto presetsButton = inWindow (16 + 105, 471 + 13);
        const auto firstTileSave = inWindow (9 + 8 + 45, 527 + 104 + 12);
        // Out of the way: no control drawn as hovered, and the keyboard focus
        // given to the screen, which takes it from the last button clicked
        // (JUCE draws a focused button in stronger colours).
        const auto pointerAway = []
        {
            ASSERT_EQ (runCommand ({"xdotool", "mousemove", "0", "0"}).exitCode, 0);
            const auto rootId = juce::String (runCommand ({"xwininfo", "-root"}).output)
                                    .fromFirstOccurrenceOf ("Window id:", false, false)
                                    .trim()
                                    .upToFirstOccurrenceOf (" ", false, false);
            ASSERT_EQ (runCommand ({"xdotool", "windowfocus", rootId.toStdString()}).exitCode, 0);
        };

        app = std::make_unique<SpawnedProcess> (std::vector<std::string>{TOVI_STANDALONE_APP},
                                                home.folder.getChildFile ("app.log"));
        const auto windowId = waitForWindow (productName, 30.0);
        ASSERT_TRUE (windowId.isNotEmpty()) << "no window appeared; the application wrote:\n" << log ("app.log");
        ASSERT_TRUE (looksPainted (paintedImageOf (windowId))) << "the window was never painted";
        ASSERT_TRUE (waitUntil (
            [&] { return juce::String (jackPorts()).contains (juce::String (productName) + ":out_1"); }, 20.0))
            << "the application's JACK ports did not appear:\n"
            << jackPorts() << log ("app.log");

        // LTC runs for some seconds; on the way a preset is saved and
        // selected, and the preset area shown and hidden again; then LTC stops.
        const auto pause = [] (int ms) { juce::Thread::sleep (ms); };
        click (windowId, runButtonCentre);
        pause (3000);
        click (windowId, presetsButton);
        pause (1000);
        click (windowId, firstTileSave);
        pause (1500);
        click (windowId, presetsButton);
        pause (2000);
        click (windowId, runButtonCentre);
        pointerAway();
        pause (1500);

        const auto afterSession = captureXWindow (xServer->displayName(), (unsigned long)windowId.getLargeIntValue());
        ASSERT_TRUE (looksPainted (afterSession));
        saveScreenshot (afterSession, "standalone-after-session.png");

        click (windowId, closeButtonCentre);
        ASSERT_EQ (app->waitForExit (30.0), 0) << log ("app.log");

        // The session did what it was meant to: preset 1 selected, LTC stopped.
        {
            juce::PropertiesFile saved (settingsFile, juce::PropertiesFile::Options());
            juce::MemoryBlock state;
            ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")));
            const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
            ASSERT_NE (stateXml, nullptr);
            const auto value = [&] (const char* id)
            {
                auto* parameter = stateXml->getChildByAttribute ("id", id);
                return parameter != nullptr ? parameter->getDoubleAttribute ("value", -1.0) : -1.0;
            };
            EXPECT_EQ (value ("PRESET"), 1.0);
            EXPECT_EQ (value ("RUN"), 0.0);
        }

        // The same state, painted whole.
        app = std::make_unique<SpawnedProcess> (std::vector<std::string>{TOVI_STANDALONE_APP},
                                                home.folder.getChildFile ("app-again.log"));
        const auto againId = waitForWindow (productName, 30.0);
        ASSERT_TRUE (againId.isNotEmpty()) << "no window appeared the second time:\n" << log ("app-again.log");
        ASSERT_TRUE (looksPainted (paintedImageOf (againId)));
        pointerAway();
        pause (1500);
        const auto wholeRepaint = captureXWindow (xServer->displayName(), (unsigned long)againId.getLargeIntValue());
        saveScreenshot (wholeRepaint, "standalone-same-state-opened.png");

        // Both show preset 1 active, stopped at its time; the title bars may
        // differ in which window last had the focus.
        const auto shown = editorPart (afterSession, 500);
        const auto expected = editorPart (wholeRepaint, 500);
        EXPECT_EQ (pictureDifference (shown, expected), "");

        click (againId, closeButtonCentre);
        EXPECT_EQ (app->waitForExit (30.0), 0) << log ("app-again.log");
    }

    //==============================================================================
    struct QuitSignalCase
    {
        std::string name;
        int signalNumber;
    };

    class StandaloneQuitSignals : public testing::TestWithParam<QuitSignalCase>
    {
    };

    // Without a sound card: the state is what matters here.
    TEST_P (StandaloneQuitSignals, EndTheApplicationAndKeepTheStateAsTheCloseButtonDoes)
    {
        ScratchHome home;
        XvfbServer xServer (screenWidth, screenHeight);
        ASSERT_TRUE (xServer.started());
        ::setenv ("DISPLAY", xServer.displayName().c_str(), 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
        ::setenv ("JACK_DEFAULT_SERVER", ("tovi-no-server-" + std::to_string (::getpid())).c_str(), 1);

        SpawnedProcess app ({TOVI_STANDALONE_APP}, home.folder.getChildFile ("app.log"));

        // Painted means started: the window paints once start-up has finished.
        juce::String windowId;
        ASSERT_TRUE (waitUntil (
            [&]
            {
                const auto found = runCommand (
                    {"xdotool", "search", "--onlyvisible", "--name", std::string ("^") + productName + "$"});
                windowId = firstLine (found.output);
                return found.exitCode == 0 && windowId.isNotEmpty() &&
                       looksPainted (
                           captureXWindow (xServer.displayName(), (unsigned long)windowId.getLargeIntValue()));
            },
            30.0))
            << home.folder.getChildFile ("app.log").loadFileAsString();

        app.sendSignal (GetParam().signalNumber);
        ASSERT_EQ (app.waitForExit (30.0), 0);

        juce::PropertiesFile saved (home.settingsFile(), juce::PropertiesFile::Options());
        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")) && !state.isEmpty())
            << "no state stored:\n"
            << home.settingsFile().loadFileAsString();
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("TOVI_LTC_GEN"));
        EXPECT_TRUE (saved.containsKey ("windowX"));
    }

    INSTANTIATE_TEST_SUITE_P (Standalone, StandaloneQuitSignals,
                              testing::Values (QuitSignalCase{"Terminate", SIGTERM}, QuitSignalCase{"CtrlC", SIGINT}),
                              CaseName());
} // namespace
