// The application left running as a show leaves it: on an X server of its own
// and a JACK server with the dummy driver, the window open and LTC running for
// TOVI_SOAK_MINUTES (2 unless given), while the pointer turns the preset pages
// and changes the expected-rate box now and then. jack_capture records the
// whole run and libltc decodes it: every frame in order at its place. The
// application's resident memory, open file descriptors and threads at the end
// are those it had after the first minute.
//
// Under CTest the run may take 600 s unless `ctest --timeout` gives more, e.g.
//   TOVI_SOAK_MINUTES=30 ctest -L soak --timeout 2700

#include "ProcessSupport.h"
#include "XScreenshot.h"
#include "support/LtcDecoding.h"
#include "support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace
{
    constexpr const char* productName = "Tovi LTC Generator";
    constexpr double jackRate = 48000.0;
    constexpr int samplesPerFrame = 48000 / 25;

    // Growth of resident memory from the first minute to the end that is not
    // taken for a leak: the allocator's and the X library's pages come and go
    // by a few pages at a time. A leak of one block per repaint (25 a second)
    // passes this within a minute or two of a long run.
    [[maybe_unused]] constexpr int64_t rssToleranceKb = 512;

    // The window as the X server shows it: no window manager, JUCE's own title
    // bar of 26 pixels and a 1-pixel frame round the 900-pixel-wide editor.
    // Positions below are the editor's own (GeneratorEditor::resized), moved
    // into the window.
    constexpr int frame = 1, titleBarHeight = 26;
    const juce::Point<int> editorOrigin{frame, frame + titleBarHeight};

    const juce::Rectangle<int> runButton{440, 277, 180, 32};
    const juce::Rectangle<int> rateBox{730, 113, 132, 28};
    const juce::Rectangle<int> presetsButton{16, 471, 210, 27};
    const juce::Rectangle<int> prevPageButton{552, 479, 40, 27};
    const juce::Rectangle<int> pageBox{605, 479, 190, 27};
    const juce::Rectangle<int> nextPageButton{808, 479, 40, 27};
    constexpr int numPages = 16;
    constexpr int numRateChoices = 3; // AUTO, 44.1 kHz, 48 kHz

    const juce::Point<int> closeButtonCentre{900 + frame - (int)(titleBarHeight * 1.2) / 2,
                                             frame + titleBarHeight / 2};

    juce::Point<int> centreOf (juce::Rectangle<int> editorArea) { return editorArea.getCentre() + editorOrigin; }

    double soakMinutes()
    {
        const auto given = juce::SystemStats::getEnvironmentVariable ("TOVI_SOAK_MINUTES", "2").getDoubleValue();
        return std::max (2.0, given);
    }

    juce::String firstLine (const std::string& text)
    {
        return juce::String (text).upToFirstOccurrenceOf ("\n", false, false).trim();
    }

    /** What the kernel counts for a process. */
    struct ProcessFigures
    {
        int64_t residentKb = -1;
        int threads = -1;
        int openFiles = -1;
        double cpuSeconds = -1.0; // user and system
        juce::StringArray files;  // what each descriptor refers to

        static ProcessFigures of (int pid)
        {
            ProcessFigures figures;
            const auto proc = juce::File ("/proc/" + juce::String (pid));

            juce::StringArray status;
            status.addLines (proc.getChildFile ("status").loadFileAsString());

            for (const auto& line : status)
            {
                if (line.startsWith ("VmRSS:"))
                    figures.residentKb = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
                else if (line.startsWith ("Threads:"))
                    figures.threads = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
            }

            for (const auto& entry : juce::RangedDirectoryIterator (proc.getChildFile ("fd"), false, "*",
                                                                     juce::File::findFilesAndDirectories))
                figures.files.add (entry.getFile().getFileName() + " -> " +
                                   entry.getFile().getLinkedTarget().getFullPathName());

            figures.files.sortNatural();
            figures.openFiles = figures.files.size();

            // Fields 14 and 15 of stat, counted after the parenthesised name,
            // which may hold spaces.
            const auto stat = juce::StringArray::fromTokens (
                proc.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), " ", {});
            if (stat.size() > 13)
                figures.cpuSeconds = (double)(stat[12].getLargeIntValue() + stat[13].getLargeIntValue()) /
                                     (double)::sysconf (_SC_CLK_TCK);

            return figures;
        }
    };

    std::ostream& operator<< (std::ostream& out, const ProcessFigures& f)
    {
        return out << "VmRSS " << f.residentKb << " kB, " << f.openFiles << " open files, " << f.threads
                   << " threads, " << f.cpuSeconds << " s CPU";
    }

    /** A home folder of the test's own. */
    struct ScratchHome : ApplicationHome
    {
        ScratchHome() : ApplicationHome ("tovi-soak-home") {}
    };

    //==============================================================================
    class StandaloneSoak : public testing::Test
    {
    protected:
        void SetUp() override
        {
            xServer = std::make_unique<XvfbServer>();
            ASSERT_TRUE (xServer->started()) << "Xvfb did not start";
            ::setenv ("DISPLAY", xServer->displayName().c_str(), 1);

            const auto serverName = "tovi-soak-" + std::to_string (::getpid());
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

        juce::Image picture() const
        {
            return captureXWindow (xServer->displayName(), (unsigned long)windowId.getLargeIntValue());
        }

        /** The pixels of an area of the editor as the window shows it now. */
        std::vector<juce::uint32> pixelsOf (juce::Rectangle<int> editorArea) const
        {
            const auto image = picture();
            std::vector<juce::uint32> pixels;

            if (!image.isValid())
                return pixels;

            const auto area = editorArea + editorOrigin;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    pixels.push_back (image.getPixelAt (x, y).getARGB());

            return pixels;
        }

        bool windowShows (const char* title, bool shown, double timeoutSeconds = 10.0) const
        {
            return waitUntil (
                [&]
                {
                    const auto found =
                        runCommand ({"xdotool", "search", "--onlyvisible", "--name", std::string ("^") + title + "$"});
                    return (found.exitCode == 0 && firstLine (found.output).isNotEmpty()) == shown;
                },
                timeoutSeconds);
        }

        bool click (juce::Point<int> where) const
        {
            return runCommand ({"xdotool", "mousemove", "--window", windowId.toStdString(), std::to_string (where.x),
                                std::to_string (where.y), "click", "1"})
                       .exitCode == 0;
        }

        /** Clicks and waits until the area of the editor looks different. */
        bool clickAndSeeChange (juce::Point<int> where, juce::Rectangle<int> changingArea) const
        {
            const auto before = pixelsOf (changingArea);
            return click (where) &&
                   waitUntil ([&] { return !before.empty() && pixelsOf (changingArea) != before; }, 10.0);
        }

        /** One page on with ">", bouncing back with "<" from the last page to the first. */
        void turnPresetPage()
        {
            if (page + pageStep < 0 || page + pageStep >= numPages)
                pageStep = -pageStep;

            const auto button = pageStep > 0 ? nextPageButton : prevPageButton;
            ASSERT_TRUE (clickAndSeeChange (centreOf (button), pageBox))
                << "the preset page did not change from page " << page + 1;
            page += pageStep;
        }

        /** The next choice of the expected-rate box, AUTO after 48 kHz, picked
            in its pop-up menu, which opens with the current choice highlighted.
        */
        void changeExpectedRate()
        {
            const auto before = pixelsOf (rateBox);
            ASSERT_TRUE (click (centreOf (rateBox)));
            ASSERT_TRUE (windowShows ("menu", true)) << "the expected-rate menu did not open";
            ASSERT_EQ (runCommand ({"xdotool", "key", "Down", "Return"}).exitCode, 0);
            ASSERT_TRUE (windowShows ("menu", false)) << "the expected-rate menu stayed open";
            ASSERT_TRUE (waitUntil ([&] { return pixelsOf (rateBox) != before; }, 10.0))
                << "the expected-rate box did not change from choice " << rateChoice;
            rateChoice = (rateChoice + 1) % numRateChoices;
        }

        ScratchHome home;
        std::unique_ptr<XvfbServer> xServer;
        JackTurn jackTurn;
        std::unique_ptr<SpawnedProcess> jackServer, app, capture;
        juce::String windowId;
        int page = 0, pageStep = 1, rateChoice = 0;
    };

    TEST_F (StandaloneSoak, RunsForMinutesWithEveryFrameInPlaceAndNothingGrowing)
    {
        const auto minutes = soakMinutes();
        const auto runSeconds = (int)std::lround (minutes * 60.0);
        std::cout << "soak of " << runSeconds << " s" << std::endl;

        const auto settingsFile = home.settingsFile();
        ASSERT_TRUE (home.writeJackSettings());

        app = std::make_unique<SpawnedProcess> (std::vector<std::string>{TOVI_STANDALONE_APP},
                                                home.folder.getChildFile ("app.log"));

        ASSERT_TRUE (waitUntil (
            [&]
            {
                const auto found = runCommand (
                    {"xdotool", "search", "--onlyvisible", "--name", std::string ("^") + productName + "$"});
                windowId = firstLine (found.output);
                return found.exitCode == 0 && windowId.isNotEmpty() && windowId.containsOnly ("0123456789");
            },
            30.0))
            << "no window appeared; the application wrote:\n"
            << log ("app.log");

        const auto pid = firstLine (runCommand ({"xdotool", "getwindowpid", windowId.toStdString()}).output).getIntValue();
        ASSERT_GT (pid, 0) << "the window names no process";

        ASSERT_TRUE (waitUntil (
            [&]
            {
                return juce::String (runCommand ({"jack_lsp"}).output).contains (juce::String (productName) + ":out_1");
            },
            20.0))
            << "the application's JACK ports did not appear:\n"
            << log ("app.log");

        // The presets open: the window grows by the row of tiles and the page controls.
        ASSERT_TRUE (clickAndSeeChange (centreOf (presetsButton), presetsButton));
        ASSERT_TRUE (waitUntil ([&] { return picture().getHeight() == 670 + titleBarHeight + 2 * frame; }, 10.0))
            << "the presets did not open";

        // One channel in 16 bits: half an hour is some 170 MB. It is kept in the
        // build folder, and only when the test fails.
        const auto wavFile = juce::File (TOVI_SOAK_RECORDING_DIR).getChildFile ("soak.wav");
        wavFile.getParentDirectory().createDirectory();
        wavFile.deleteFile();
        const auto outputPort = std::string (productName) + ":out_1";
        capture = std::make_unique<SpawnedProcess> (
            std::vector<std::string>{"jack_capture", "--disable-console", "--no-stdin", "--channels", "1",
                                     "--bitdepth", "16", "--recording-time", std::to_string (runSeconds + 10), "--port",
                                     outputPort, wavFile.getFullPathName().toStdString()},
            home.folder.getChildFile ("capture.log"));
        ASSERT_TRUE (waitUntil (
            [&] { return juce::String (runCommand ({"jack_lsp", "-c", "jack_capture"}).output).contains (outputPort); },
            20.0))
            << "jack_capture did not connect:\n"
            << log ("capture.log");

        ASSERT_TRUE (click (centreOf (runButton)));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto secondsRunning = [&] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };

        // Every page and every expected rate once in the first minute, so that
        // whatever the window keeps of them is there before the first count.
        for (int i = 0; i < 2 * (numPages - 1); ++i)
            ASSERT_NO_FATAL_FAILURE (turnPresetPage());

        for (int i = 0; i < numRateChoices; ++i)
            ASSERT_NO_FATAL_FAILURE (changeExpectedRate());

        ASSERT_LT (secondsRunning(), 60.0) << "the first round of pages and rates took more than a minute";

        // From then on a page turn every ten seconds, and a change of the rate
        // every third; counted while jack_capture still records, as after the
        // first minute.
        std::optional<ProcessFigures> afterOneMinute;
        int changes = 0;

        for (double nextChange = 60.0; secondsRunning() < runSeconds; juce::Thread::sleep (200))
        {
            ASSERT_FALSE (capture->waitForExit (0.0).has_value()) << "jack_capture ended early:\n"
                                                                  << log ("capture.log");
            ASSERT_FALSE (app->waitForExit (0.0).has_value()) << "the application ended:\n" << log ("app.log");

            if (!afterOneMinute && secondsRunning() >= 60.0)
            {
                afterOneMinute = ProcessFigures::of (pid);
                std::cout << "after one minute: " << *afterOneMinute << std::endl;
            }

            if (secondsRunning() >= nextChange && secondsRunning() < runSeconds - 10.0)
            {
                ASSERT_NO_FATAL_FAILURE (++changes % 3 == 0 ? changeExpectedRate() : turnPresetPage());
                nextChange += 10.0;
            }
        }

        const auto atTheEnd = ProcessFigures::of (pid);
        std::cout << "at the end:       " << atTheEnd << " after " << changes << " changes" << std::endl;
        ASSERT_TRUE (afterOneMinute.has_value());
        ASSERT_EQ (capture->waitForExit (30.0), 0) << log ("capture.log");

        EXPECT_EQ (atTheEnd.openFiles, afterOneMinute->openFiles)
            << "after one minute:\n" << afterOneMinute->files.joinIntoString ("\n") << "\nat the end:\n"
            << atTheEnd.files.joinIntoString ("\n");
        EXPECT_EQ (atTheEnd.threads, afterOneMinute->threads);
#if TOVI_SOAK_COUNTS_MEMORY
        EXPECT_LE (atTheEnd.residentKb, afterOneMinute->residentKb + rssToleranceKb);
#else
        std::cout << "(resident memory not compared: AddressSanitizer keeps freed memory)" << std::endl;
#endif
        RecordProperty ("rssKbAfterOneMinute", std::to_string (afterOneMinute->residentKb));
        RecordProperty ("rssKbAtTheEnd", std::to_string (atTheEnd.residentKb));
        RecordProperty ("openFilesAfterOneMinute", afterOneMinute->openFiles);
        RecordProperty ("openFilesAtTheEnd", atTheEnd.openFiles);
        RecordProperty ("cpuSeconds", std::to_string (atTheEnd.cpuSeconds));

        // The window's close button stores the state: the last expected rate
        // picked is the one the box holds.
        ASSERT_TRUE (click (closeButtonCentre));
        ASSERT_EQ (app->waitForExit (30.0), 0) << log ("app.log");

        juce::PropertiesFile saved (settingsFile, juce::PropertiesFile::Options());
        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (saved.getValue ("filterState")));
        const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
        ASSERT_NE (stateXml, nullptr);
        auto* rate = stateXml->getChildByAttribute ("id", "RATE_EXPECT");
        ASSERT_NE (rate, nullptr);
        EXPECT_EQ (rate->getIntAttribute ("value", -1), rateChoice);

        // The recording, read a second at a time: silence until the click on
        // RUN, then LTC from 05:00:00:00, every frame at its place.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavFile));
        ASSERT_NE (reader, nullptr) << log ("capture.log");
        ASSERT_EQ (reader->numChannels, 1u);
        ASSERT_EQ (reader->sampleRate, jackRate);

        LtcDecoding decoding (jackRate);
        juce::AudioBuffer<float> block (1, (int)jackRate);
        int64_t firstSound = -1;

        for (juce::int64 at = 0; at < reader->lengthInSamples; at += block.getNumSamples())
        {
            const auto n = (int)std::min<juce::int64> (block.getNumSamples(), reader->lengthInSamples - at);
            ASSERT_TRUE (reader->read (&block, 0, n, at, true, false));
            const auto* samples = block.getReadPointer (0);
            int from = 0;

            if (firstSound < 0)
            {
                while (from < n && samples[from] == 0.0f)
                    ++from;

                if (from == n)
                    continue;

                firstSound = at + from;
            }

            // libltc needs a few edges to lock on and, after silence, would
            // miss the first frame: it decodes from the first sound on.
            decoding.write (samples + from, (size_t)(n - from));
        }

        ASSERT_GE (firstSound, 0) << "the recording is silent";
        const auto frames = decoding.takeFrames();
        const auto framesRecorded = (reader->lengthInSamples - firstSound) / samplesPerFrame;
        std::cout << "frames decoded: " << frames.size() << " of " << framesRecorded << " recorded whole, "
                  << formatTimecode (frames.empty() ? Timecode{} : frames.front().time) << " to "
                  << formatTimecode (frames.empty() ? Timecode{} : frames.back().time) << std::endl;
        RecordProperty ("framesDecoded", std::to_string (frames.size()));

        ASSERT_GE (framesRecorded, (runSeconds - 15) * 25) << "the recording is short";
        // The last frame may be cut off by the end of the recording.
        EXPECT_GE ((int64_t)frames.size(), framesRecorded - 1) << "frames are missing";
        ASSERT_FALSE (frames.empty());
        EXPECT_EQ (frames.front().time, (Timecode{5, 0, 0, 0}));
        EXPECT_EQ (checkContinuousFrames (frames, {5, 0, 0, 0}, jackRate, 0), "") << "jack_capture:\n"
                                                                                  << log ("capture.log") << "jackd:\n"
                                                                                  << log ("jackd.log");

        if (!HasFailure())
            wavFile.deleteFile();
    }
} // namespace
