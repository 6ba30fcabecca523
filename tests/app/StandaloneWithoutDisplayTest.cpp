// The built application where no display can be opened: on a server, over SSH
// without X forwarding, as a service. The plug-in holder then runs alone, here
// on a JACK server of the test's own, and SIGTERM or Ctrl+C end it with the
// state and the settings stored.

#include "ProcessSupport.h"
#include "support/CaseName.h"
#include "support/ScratchFolder.h"
#include "support/WrapperTypeScope.h"

#include "processor/GeneratorProcessor.h"
#include "support/ParameterValues.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace
{
    constexpr const char* productName = "Tovi LTC Generator";

    /** A home folder of the test's own, and a display name that Xlib cannot
        even parse, so that no X server that happens to run is ever reached.
    */
    struct NoDisplayHome : ApplicationHome
    {
        NoDisplayHome() : ApplicationHome ("tovi-app-headless")
        {
            ::setenv ("DISPLAY", ":none", 1);
            // No sound card of the machine's: ALSA gets a configuration that
            // defines no device, and JACK only the server the test names.
            ::setenv ("ALSA_CONFIG_PATH", "/dev/null", 1);
            ::setenv ("JACK_NO_START_SERVER", "1", 1);
        }
    };

    /** A show's state as a host saved it: Point IN 10:11:12:13, preset 4
        holding 02:00:00:00 and selected, RUN on.
    */
    juce::MemoryBlock showStateWithRunOn()
    {
        const WrapperTypeScope plugin (juce::AudioProcessor::wrapperType_VST3);
        GeneratorProcessor p;

        setParameterValue (p, ParamIds::hours, 2);
        p.savePointInToPreset (4);
        setPointInValue (p, {10, 11, 12, 13});
        setParameterValue (p, ParamIds::preset, 4);
        setParameterValue (p, ParamIds::run, 1);

        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    float parameterIn (const juce::XmlElement& state, const char* id)
    {
        auto* param = state.getChildByAttribute ("id", id);
        return param != nullptr ? (float)param->getDoubleAttribute ("value", -1.0) : -1.0f;
    }

    //==============================================================================
    struct EndCase
    {
        std::string name;
        int signal;
        bool signalsOnUntilItEnds; // more of them, all through its shutting down
    };

    class StandaloneWithoutDisplay : public testing::TestWithParam<EndCase>
    {
    protected:
        void SetUp() override
        {
            const auto serverName = "tovi-headless-test-" + std::to_string (::getpid());
            ::setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);

            ASSERT_TRUE (jackTurn.taken()) << "another test run on this machine kept its JACK clients";
            jackServer = startJackServer (jackTurn, serverName, home.folder.getChildFile ("jackd.log"));
            ASSERT_NE (jackServer, nullptr) << "the JACK server did not start:\n" << home.log ("jackd.log");
        }

        void TearDown() override
        {
            app.reset();

            // Time for a clean stop: a JACK server killed outright leaves its
            // entry in the machine's registry of servers, which holds eight.
            if (jackServer != nullptr)
            {
                jackServer->sendSignal (SIGTERM);
                jackServer->waitForExit (30.0);
            }

            jackServer.reset();
        }

        NoDisplayHome home;
        JackTurn jackTurn;
        std::unique_ptr<SpawnedProcess> jackServer, app;
    };

    TEST_P (StandaloneWithoutDisplay, RunsAloneOnItsDevicesAndEndsWithEverythingStored)
    {
        const auto show = showStateWithRunOn();
        home.settingsFolder().createDirectory();
        juce::PropertiesFile prepared (home.settingsFile(), juce::PropertiesFile::Options());
        prepared.setValue ("filterState", show.toBase64Encoding());
        prepared.setValue ("audioSetup", juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" "
                                                         "audioOutputDeviceName=\"system\" "
                                                         "audioInputDeviceName=\"\"/>")
                                             .get());
        ASSERT_TRUE (prepared.save());
        ASSERT_FALSE (prepared.containsKey ("shouldMuteInput"));

        app = std::make_unique<SpawnedProcess> (std::vector<std::string>{TOVI_STANDALONE_APP},
                                                home.folder.getChildFile ("app.log"));

        // Its ports appear on the test's JACK server, connected to the outputs.
        const auto out1 = juce::String (productName) + ":out_1";
        const auto out2 = juce::String (productName) + ":out_2";
        ASSERT_TRUE (waitUntil (
            [&]
            {
                const auto ports = juce::String (runCommand ({"jack_lsp"}).output);
                return ports.contains (out1) && ports.contains (out2);
            },
            30.0))
            << "the application's JACK ports did not appear:\n"
            << runCommand ({"jack_lsp"}).output << home.log ("app.log");

        // It says so once its devices are open.
        EXPECT_TRUE (waitUntil ([&] { return home.log ("app.log").contains ("to end it"); }, 30.0));
        const auto said = home.log ("app.log");
        EXPECT_TRUE (said.contains ("runs without a window")) << said;
        EXPECT_TRUE (said.contains ("DISPLAY is \":none\"")) << said;
        EXPECT_TRUE (said.contains ("Ctrl+C") && said.contains ("SIGTERM")) << said;

        // A second of what it sends: nothing, for the restored RUN is off.
        const auto wavFile = home.folder.getChildFile ("capture.wav");
        SpawnedProcess capture ({"jack_capture", "--disable-console", "--no-stdin", "--recording-time", "1", "--port",
                                 out1.toStdString(), "--port", out2.toStdString(),
                                 wavFile.getFullPathName().toStdString()},
                                home.folder.getChildFile ("capture.log"));
        ASSERT_EQ (capture.waitForExit (30.0), 0) << home.log ("capture.log");

        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (wavFile.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << home.log ("capture.log");
        ASSERT_GT (reader->lengthInSamples, 24000);
        juce::AudioBuffer<float> recorded ((int)reader->numChannels, (int)reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true));
        EXPECT_EQ (recorded.getMagnitude (0, recorded.getNumSamples()), 0.0f);

        // Ended by a signal; an impatient user or system may send more.
        app->sendSignal (GetParam().signal);
        auto exitCode = app->waitForExit (GetParam().signalsOnUntilItEnds ? 0.0 : 30.0);

        for (int i = 0; GetParam().signalsOnUntilItEnds && !exitCode.has_value() && i < 6000; ++i)
        {
            app->sendSignal (i % 2 == 0 ? SIGTERM : SIGINT);
            exitCode = app->waitForExit (0.005);
        }

        ASSERT_TRUE (exitCode.has_value()) << "it did not end:\n" << home.log ("app.log");

        if (GetParam().signalsOnUntilItEnds) // once everything is stored, a signal may end it on the spot
            EXPECT_TRUE (*exitCode == 0 || *exitCode == 128 + SIGTERM || *exitCode == 128 + SIGINT) << *exitCode;
        else
            EXPECT_EQ (*exitCode, 0) << home.log ("app.log");

        // The settings keep the show, with RUN off, and the device setup.
        juce::PropertiesFile saved (home.settingsFile(), juce::PropertiesFile::Options());
        EXPECT_TRUE (saved.containsKey ("shouldMuteInput")) << "the device setup was not stored on the way out";

        const auto audioSetup = saved.getXmlValue ("audioSetup");
        ASSERT_NE (audioSetup, nullptr);
        EXPECT_EQ (audioSetup->getStringAttribute ("deviceType"), "JACK");

        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")));
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "TOVI_LTC_GEN");
        EXPECT_EQ (parameterIn (*xml, "HOURS"), 10.0f);
        EXPECT_EQ (parameterIn (*xml, "MINUTES"), 11.0f);
        EXPECT_EQ (parameterIn (*xml, "SECONDS"), 12.0f);
        EXPECT_EQ (parameterIn (*xml, "FRAMES"), 13.0f);
        EXPECT_EQ (parameterIn (*xml, "PRESET"), 4.0f);
        EXPECT_EQ (parameterIn (*xml, "RUN"), 0.0f) << "stored as it ran: off since the restore";
        EXPECT_EQ (xml->getIntAttribute ("TOVI_PRESET_4"), 2 * 3600 * 25);
    }

    INSTANTIATE_TEST_SUITE_P (Standalone, StandaloneWithoutDisplay,
                              testing::Values (EndCase{"Terminate", SIGTERM, false}, EndCase{"CtrlC", SIGINT, false},
                                               EndCase{"SignalsUntilItEnds", SIGTERM, true}),
                              CaseName());

    //==============================================================================
    TEST (StandaloneWithoutDisplaySettings, ThatCannotBeWrittenAreReportedAndTheExitCodeSaysSo)
    {
        NoDisplayHome home;
        ::setenv ("JACK_DEFAULT_SERVER", ("tovi-no-server-" + std::to_string (::getpid())).c_str(), 1);

        // A file where the settings folder belongs: no permission mends that,
        // so it fails for root too.
        home.settingsFolder().getParentDirectory().createDirectory();
        ASSERT_TRUE (home.settingsFolder().replaceWithText ("in the way"));

        SpawnedProcess app ({TOVI_STANDALONE_APP}, home.folder.getChildFile ("app.log"));
        ASSERT_TRUE (waitUntil ([&] { return home.log ("app.log").contains ("runs without a window"); }, 30.0))
            << home.log ("app.log");

        app.sendSignal (SIGTERM);
        EXPECT_EQ (app.waitForExit (30.0), 1);

        const auto said = home.log ("app.log");
        EXPECT_TRUE (said.contains ("could not write its settings file")) << said;
        EXPECT_TRUE (said.contains (home.settingsFile().getFullPathName())) << said;
    }
} // namespace
