// The built application through a show whose JACK server goes away and comes
// back: on an X server of its own, a JACK server of the test's own with the
// dummy driver, which the test ends (SIGTERM, as a restart or a quitting
// server does) and starts again under the same name.

#include "ProcessSupport.h"
#include "XScreenshot.h"
#include "support/CaseName.h"
#include "support/LtcDecoding.h"
#include "support/ParameterValues.h"
#include "support/ScratchFolder.h"
#include "support/WrapperTypeScope.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace
{
    constexpr const char* productName = "Tovi LTC Generator";
    const std::string out1 = std::string (productName) + ":out_1";
    const std::string out2 = std::string (productName) + ":out_2";

    // The window under Xvfb, as in the other end-to-end tests: JUCE's own
    // title bar of 26 pixels and a frame of 1 around the 900 x 500 editor.
    constexpr int frame = 1, titleBarHeight = 26;
    constexpr int windowWidth = 900 + 2 * frame;
    const juce::Point<int> runButtonCentre{frame + 440 + 90, frame + titleBarHeight + 277 + 16};
    const juce::Point<int> closeButtonCentre{windowWidth - frame - (int)(titleBarHeight * 1.2) / 2,
                                             frame + titleBarHeight / 2};

    // The editor's host line and the rate hint below it, right of the clock
    // (whose second hand reaches into these rows): editor pixels 417 ... 887
    // by 112 ... 161, in window coordinates.
    const juce::Rectangle<int> hostLinesInWindow{frame + 417, frame + titleBarHeight + 112, 470, 49};

    // The run status, "READY" or "LTC RUNNING": editor pixels 625, 278, 221 x 30.
    const juce::Rectangle<int> runStatusInWindow{frame + 625, frame + titleBarHeight + 278, 221, 30};

    /** What the show holds: Point IN 10:11:12:13, preset 4 holding 02:00:00:00
        and selected, 48 kHz expected. The target is 02:00:00:00.
    */
    juce::MemoryBlock showState()
    {
        const WrapperTypeScope plugin (juce::AudioProcessor::wrapperType_VST3);
        GeneratorProcessor p;

        setParameterValue (p, ParamIds::hours, 2);
        p.savePointInToPreset (4);
        setPointInValue (p, {10, 11, 12, 13});
        setParameterValue (p, ParamIds::preset, 4);
        setParameterValue (p, ParamIds::rateExpect, (float)RateExpectChoice::rate48k);

        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    const Timecode target{2, 0, 0, 0};

    float parameterIn (const juce::XmlElement& state, const char* id)
    {
        auto* param = state.getChildByAttribute ("id", id);
        return param != nullptr ? (float)param->getDoubleAttribute ("value", -1.0) : -1.0f;
    }

    juce::String firstLine (const std::string& text)
    {
        return juce::String (text).upToFirstOccurrenceOf ("\n", false, false).trim();
    }

    bool looksPainted (const juce::Image& image)
    {
        if (!image.isValid())
            return false;

        std::set<juce::uint32> colours;

        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return colours.size() >= 30;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The ports that `jack_lsp -c` lists under the given one. */
    std::set<std::string> connectionsOf (const std::string& port)
    {
        std::set<std::string> connected;
        bool under = false;
        juce::StringArray lines;
        lines.addLines (runCommand ({"jack_lsp", "-c"}).output);

        for (const auto& line : lines)
        {
            if (!line.startsWithChar (' '))
                under = line.toStdString() == port;
            else if (under)
                connected.insert (line.trim().toStdString());
        }

        return connected;
    }

    /** How many of something the process has now: entries of /proc/<pid>/<folder>. */
    int countEntries (pid_t pid, const char* folder)
    {
        return juce::File ("/proc/" + juce::String (pid) + "/" + folder)
            .getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
    }

    /** Resident memory of the process, in kB. */
    juce::int64 residentKilobytes (pid_t pid)
    {
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
        return status.fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getLargeIntValue();
    }

    //==============================================================================
    struct ReturnCase
    {
        std::string name;
        int returnRate;
        int secondsAway; // beyond the moments it takes to see the waiting window
    };

    class StandaloneReconnect : public testing::TestWithParam<ReturnCase>
    {
    protected:
        void SetUp() override
        {
            xServer = std::make_unique<XvfbServer>();
            ASSERT_TRUE (xServer->started()) << "Xvfb did not start";
            ::setenv ("DISPLAY", xServer->displayName().c_str(), 1);

            ::setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
            ::setenv ("JACK_NO_START_SERVER", "1", 1);
            ASSERT_TRUE (jackTurn.taken()) << "another test run on this machine kept its JACK clients";
            startServer (48000);
        }

        void TearDown() override
        {
            recorder.reset();
            app.reset();
            stopServer();
            xServer.reset();
        }

        void startServer (int rate)
        {
            jackServer = startJackServer (jackTurn, serverName, home.getChildFile ("jackd.log"), 120.0, rate);
            ASSERT_NE (jackServer, nullptr) << "the JACK server did not start:\n" << log ("jackd.log");
        }

        /** Ends the server as a restart does. Killed outright, it would leave its
            entry in the machine's registry of servers, which holds eight.
        */
        void stopServer()
        {
            if (jackServer != nullptr)
            {
                jackServer->sendSignal (SIGTERM);
                jackServer->waitForExit (30.0);
            }

            jackServer.reset();
        }

        juce::String log (const char* name) const { return appHome.log (name); }

        /** How often the application has written this line so far. */
        int timesSaid (const juce::String& what) const
        {
            int count = 0;

            for (const auto& line : juce::StringArray::fromLines (log ("app.log")))
                count += line.contains (what) ? 1 : 0;

            return count;
        }

        juce::File settingsFile() const { return appHome.settingsFile(); }

        /** Settings that open JACK's device of this name and hold the show. */
        void prepareSettings (const juce::String& deviceName)
        {
            settingsFile().getParentDirectory().createDirectory();
            juce::PropertiesFile prepared (settingsFile(), juce::PropertiesFile::Options());
            prepared.setValue ("filterState", showState().toBase64Encoding());
            audioSetup = juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"" + deviceName +
                                         "\" audioInputDeviceName=\"\"/>");
            prepared.setValue ("audioSetup", audioSetup.get());
            ASSERT_TRUE (prepared.save());
        }

        /** Starts the application and waits for its window. */
        void startApp()
        {
            app = std::make_unique<SpawnedProcess> (std::vector<std::string>{TOVI_STANDALONE_APP},
                                                    home.getChildFile ("app.log"));

            ASSERT_TRUE (waitUntil (
                [&]
                {
                    const auto found = runCommand (
                        {"xdotool", "search", "--onlyvisible", "--name", std::string ("^") + productName + "$"});
                    windowId = firstLine (found.output);
                    return found.exitCode == 0 && windowId.isNotEmpty() && windowId.containsOnly ("0123456789") &&
                           looksPainted (window());
                },
                30.0))
                << "no window appeared; the application wrote:\n"
                << log ("app.log");
        }

        juce::Image window() const
        {
            return captureXWindow (xServer->displayName(), (unsigned long)windowId.getLargeIntValue());
        }

        juce::Image partOfWindow (juce::Rectangle<int> area) const
        {
            const auto shot = window();
            return shot.isValid() && shot.getBounds().contains (area) ? shot.getClippedImage (area).createCopy()
                                                                      : juce::Image();
        }

        juce::Image hostLines() const { return partOfWindow (hostLinesInWindow); }

        /** Waits until the host lines look other than all of these, and gives them. */
        juce::Image hostLinesOtherThan (const std::vector<juce::Image>& pictures) const
        {
            juce::Image now;
            waitUntil (
                [&]
                {
                    now = hostLines();
                    return now.isValid() && std::none_of (pictures.begin(), pictures.end(),
                                                          [&] (const juce::Image& p) { return samePixels (now, p); });
                },
                20.0);
            return now;
        }

        void saveScreenshot (const juce::String& name) const
        {
            const auto file = juce::File (TOVI_APP_SCREENSHOT_DIR).getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.deleteFile();

            if (juce::FileOutputStream out (file); out.openedOk())
                juce::PNGImageFormat().writeImageToStream (window(), out);
        }

        void click (juce::Point<int> where) const
        {
            const auto result = runCommand ({"xdotool", "mousemove", "--window", windowId.toStdString(),
                                             std::to_string (where.x), std::to_string (where.y), "click", "1"});
            ASSERT_EQ (result.exitCode, 0) << result.output;
        }

        bool connectedToPrefix (const std::string& prefix) const
        {
            const auto connected = [&prefix] (const std::string& port)
            {
                const auto all = connectionsOf (port);
                return std::any_of (all.begin(), all.end(), [&] (const std::string& p) { return p.rfind (prefix, 0) == 0; });
            };

            return connected (out1) && connected (out2);
        }

        /** Closes the window and checks that the settings hold the show and the
            device setup as they were, with RUN on as the show left it.
        */
        void closeAndCheckSettings()
        {
            click (closeButtonCentre);
            ASSERT_EQ (app->waitForExit (30.0), 0) << log ("app.log");

            juce::PropertiesFile saved (settingsFile(), juce::PropertiesFile::Options());
            const auto storedSetup = saved.getXmlValue ("audioSetup");
            ASSERT_NE (storedSetup, nullptr);
            // As the application stores it without a restart: the device
            // chosen, at the rate it opened at first, whatever it runs at now.
            audioSetup->setAttribute ("audioDeviceRate", "48000.0");
            EXPECT_TRUE (storedSetup->isEquivalentTo (audioSetup.get(), false))
                << storedSetup->toString().toStdString();

            juce::MemoryBlock state;
            ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")));
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (parameterIn (*xml, "HOURS"), 10.0f);
            EXPECT_EQ (parameterIn (*xml, "MINUTES"), 11.0f);
            EXPECT_EQ (parameterIn (*xml, "SECONDS"), 12.0f);
            EXPECT_EQ (parameterIn (*xml, "FRAMES"), 13.0f);
            EXPECT_EQ (parameterIn (*xml, "PRESET"), 4.0f);
            EXPECT_EQ (parameterIn (*xml, "RATE_EXPECT"), (float)RateExpectChoice::rate48k);
            EXPECT_EQ (parameterIn (*xml, "RUN"), 1.0f);
            EXPECT_EQ (xml->getIntAttribute ("TOVI_PRESET_4"), 2 * 3600 * 25);
        }

        std::unique_ptr<SpawnedProcess> startRecorder (const juce::File& wavFile, int seconds) const
        {
            // A device of JACK's like a sound card's outputs: two inputs that
            // the application connects to itself, from the moment it opens.
            return std::make_unique<SpawnedProcess> (
                std::vector<std::string>{"jack_capture", "--disable-console", "--no-stdin", "--manual-connections",
                                         "--recording-time", std::to_string (seconds),
                                         wavFile.getFullPathName().toStdString()},
                home.getChildFile ("capture.log"));
        }

        ApplicationHome appHome{"tovi-app-reconnect"};
        const juce::File home = appHome.folder;
        const std::string serverName = "tovi-reconnect-test-" + std::to_string (::getpid());
        std::unique_ptr<XvfbServer> xServer;
        JackTurn jackTurn;
        std::unique_ptr<SpawnedProcess> jackServer, app, recorder;
        std::unique_ptr<juce::XmlElement> audioSetup;
        juce::String windowId;
    };

    // The device here is a recorder: on its return the application connects
    // to it as it opens, so the recording holds the LTC from its first frame.
    TEST_P (StandaloneReconnect, ServerComesBackAndLtcStartsAgainAtTheTarget)
    {
        const auto& theCase = GetParam();
        prepareSettings ("jack_capture");

        recorder = startRecorder (home.getChildFile ("before.wav"), 600);
        ASSERT_TRUE (waitUntil ([] { return juce::String (runCommand ({"jack_lsp"}).output).contains ("jack_capture:"); },
                                20.0))
            << log ("capture.log");

        startApp();
        ASSERT_TRUE (waitUntil ([&] { return connectedToPrefix ("jack_capture:"); }, 20.0))
            << runCommand ({"jack_lsp", "-c"}).output << log ("app.log");

        const auto ready = partOfWindow (runStatusInWindow);
        click (runButtonCentre);
        ASSERT_TRUE (waitUntil ([&] { return !samePixels (partOfWindow (runStatusInWindow), ready); }, 20.0))
            << "RUN did not start the LTC";
        const auto before = hostLines();
        ASSERT_TRUE (before.isValid());

        // The server goes; the window says so, the application carries on.
        stopServer();
        recorder.reset();

        ASSERT_TRUE (waitUntil ([&] { return log ("app.log").contains ("waiting for JACK \"jack_capture\""); }, 20.0))
            << log ("app.log");
        const auto waiting = hostLinesOtherThan ({before});
        ASSERT_FALSE (samePixels (waiting, before)) << "the window does not show that the device is gone";
        saveScreenshot ("reconnect-waiting-" + juce::String (theCase.name) + ".png");
        EXPECT_TRUE (samePixels (partOfWindow (runStatusInWindow), ready))
            << "the window shows LTC running while nothing is sent";

        juce::Thread::sleep (theCase.secondsAway * 1000);
        EXPECT_FALSE (app->waitForExit (0.0).has_value()) << log ("app.log");
        EXPECT_TRUE (samePixels (hostLines(), waiting)) << "the window stopped showing that it waits";

        // The server comes back under the same name, the recorder with it.
        startServer (theCase.returnRate);
        const auto wavFile = home.getChildFile ("after.wav");
        recorder = startRecorder (wavFile, 5);

        ASSERT_TRUE (waitUntil ([&] { return connectedToPrefix ("jack_capture:"); }, 20.0))
            << "the application's ports did not come back connected:\n"
            << runCommand ({"jack_lsp", "-c"}).output << log ("app.log");

        // Back on the host line while the device is there: the rate as before,
        // or the new one with its warning.
        const auto back = hostLinesOtherThan ({waiting});
        saveScreenshot ("reconnect-back-" + juce::String (theCase.name) + ".png");

        if (theCase.returnRate == 48000)
            EXPECT_TRUE (samePixels (back, before)) << "the host lines differ from before the server went";
        else
            EXPECT_FALSE (samePixels (back, before) || samePixels (back, waiting))
                << "the host lines do not show the new rate";

        ASSERT_EQ (recorder->waitForExit (60.0), 0) << log ("capture.log");

        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (wavFile.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << log ("capture.log");
        EXPECT_EQ (reader->sampleRate, (double)theCase.returnRate);
        juce::AudioBuffer<float> recorded (2, (int)reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true));

        std::vector<float> left (recorded.getReadPointer (0), recorded.getReadPointer (0) + recorded.getNumSamples());
        const auto firstSound = std::find_if (left.begin(), left.end(), [] (float s) { return s != 0.0f; });
        ASSERT_NE (firstSound, left.end()) << "nothing was sent after the return";
        ASSERT_GT (firstSound - left.begin(), 0) << "no silence before the LTC: it may have started before the recorder";

        for (int i = 0; i < recorded.getNumSamples(); ++i)
            ASSERT_EQ (recorded.getSample (0, i), recorded.getSample (1, i)) << "the channels differ at sample " << i;

        const auto frames = decodeLtc (std::vector<float> (firstSound, left.end()), theCase.returnRate);
        ASSERT_GE (frames.size(), 25u) << "less than a second of LTC was decoded";
        EXPECT_EQ (frames.front().time, target);
        EXPECT_EQ (checkContinuousFrames (frames, target, theCase.returnRate, 0), "");


        closeAndCheckSettings();
    }

    INSTANTIATE_TEST_SUITE_P (Standalone, StandaloneReconnect,
                              testing::Values (ReturnCase{"SameRate", 48000, 0}, ReturnCase{"At44k1", 44100, 0},
                                               ReturnCase{"AwayForAMinute", 48000, 60}),
                              CaseName());

    //==============================================================================
    using StandaloneRestarts = StandaloneReconnect;

    // On the sound card's outputs, system:playback, as a show runs: ten
    // restarts in a row leave the application no larger than one did.
    TEST_F (StandaloneRestarts, TenInARowCostNoFileDescriptorsThreadsOrMemory)
    {
        // Built with AddressSanitizer, the application would keep freed memory
        // in a quarantine and grow by every allocation it frees; it frees at
        // once here. Other builds ignore the setting.
        const auto sanitizerOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
        ::setenv ("ASAN_OPTIONS",
                  (sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") +
                   "quarantine_size_mb=0:thread_local_quarantine_size_kb=0")
                      .toRawUTF8(),
                  1);

        prepareSettings ("system");
        startApp();
        ASSERT_TRUE (waitUntil ([&] { return connectedToPrefix ("system:playback_"); }, 20.0))
            << runCommand ({"jack_lsp", "-c"}).output << log ("app.log");
        click (runButtonCentre);

        struct Use
        {
            int descriptors, threads;
            juce::int64 residentKilobytes;
        };
        std::vector<Use> uses;

        for (int restart = 1; restart <= 10; ++restart)
        {
            stopServer();
            ASSERT_TRUE (waitUntil ([&] { return timesSaid ("waiting for JACK \"system\"") == restart; }, 20.0))
                << log ("app.log");
            startServer (48000);
            ASSERT_TRUE (waitUntil ([&] { return connectedToPrefix ("system:playback_"); }, 20.0))
                << "restart " << restart << ":\n"
                << runCommand ({"jack_lsp", "-c"}).output << log ("app.log");

            // Settled: the return told, a few blocks sent.
            ASSERT_TRUE (waitUntil ([&] { return timesSaid ("the audio device is back") == restart; }, 20.0))
                << log ("app.log");
            juce::Thread::sleep (500);
            const auto pid = app->processId();
            uses.push_back ({countEntries (pid, "fd"), countEntries (pid, "task"), residentKilobytes (pid)});
            std::cout << "restart " << restart << ": " << uses.back().descriptors << " descriptors, "
                      << uses.back().threads << " threads, " << uses.back().residentKilobytes << " kB resident"
                      << std::endl;
        }

        EXPECT_LE (uses.back().descriptors, uses.front().descriptors);
        EXPECT_LE (uses.back().threads, uses.front().threads);
        // Room for the allocator's own swings; a JACK client kept per restart
        // (its shared memory mapped, its thread's stack) takes far more.
        EXPECT_LE (uses.back().residentKilobytes, uses.front().residentKilobytes + 1024);

        closeAndCheckSettings();
    }
} // namespace
