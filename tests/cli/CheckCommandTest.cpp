// tovi-ltc check, run as users run it: on files that render wrote, on files
// damaged the ways cables and edits damage timecode, and on files that are
// no WAV at all. Expected times and places are worked out by hand from the
// frame layout of the files (at 48 kHz and 25 fps frame k >= 1 of a render
// starts at sample 1920 k + 1) and held against what libltc decodes.

#include "TestWav.h"
#include "ToolProcess.h"
#include "support/CaseName.h"
#include "support/LtcDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
    // One finished run of check. The text is whatever the run left in its output file; json is
    // that same text parsed, so it holds usable fields only after a run with --json and not after
    // the report for people.
    struct Checked
    {
        ProcessOutcome outcome;
        juce::var json;
        juce::String text;
    };

    // Takes args by value because it puts the subcommand in front of them, so callers pass only
    // what follows "check". The output goes through a file in the scratch folder, which must
    // therefore outlive the call.
    Checked runCheck (std::vector<std::string> args, const ScratchFolder& scratch)
    {
        const auto out = scratch.folder.getChildFile ("check-output.txt");
        args.insert (args.begin(), "check");
        Checked result;
        result.outcome = runTool (args, out);
        result.text = out.loadFileAsString();
        result.json = juce::JSON::parse (result.text);
        // Each call uses the same file name, so the file is removed before the next run in this
        // folder can mistake old output for its own.
        out.deleteFile();
        return result;
    }

    // Options such as --channel come before --json and the path. The caller's list stays as it
    // was, since options is a copy.
    Checked checkJson (const juce::File& file, const ScratchFolder& scratch, std::vector<std::string> options = {})
    {
        options.insert (options.end(), {"--json", file.getFullPathName().toStdString()});
        return runCheck (options, scratch);
    }

    // Returns the file whether or not the run succeeded. Options left out fall to the tool's
    // defaults, which the tests here rely on: a call without --fps is expected to give 25 fps, one
    // without --rate 48 kHz.
    juce::File render (const ScratchFolder& scratch, const char* name, std::vector<std::string> options)
    {
        const auto file = scratch.folder.getChildFile (name);
        options.insert (options.begin(), "render");
        options.insert (options.end(), {"-o", file.getFullPathName().toStdString()});
        const auto outcome = runTool (options);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, so they do not compile
        // in a function that returns a file. A failed render is recorded here and the calling test
        // carries on.
        EXPECT_EQ (outcome.exitCode, 0) << outcome.errorText;
        return file;
    }

    // The outer vector holds one inner vector per channel. As in render, a failed write is
    // recorded but does not stop the test.
    juce::File writeWav (const ScratchFolder& scratch, const char* name,
                         const std::vector<std::vector<float>>& channels, const TestWavLayout& layout = {})
    {
        const auto file = scratch.folder.getChildFile (name);
        const auto bytes = makeTestWav (channels, layout);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    //==========================================================================
    struct RoundTrip
    {
        // The rows of the table fill these members by position, so their order here is the order
        // of the values there.
        const char* name;
        std::vector<std::string> renderOptions;
        std::vector<std::string> checkOptions;
        // Compared as text with the JSON field and also turned into the number that libltc is
        // given, so it must be both the tool's exact spelling and a plain decimal, as "29.97".
        const char* frameRate;
        bool dropFrame;
        const char* first;
        const char* last;
        int frameCount;
        // Eight digits as the tool prints them. With a date the user bits carry it: 2024-03-15 is
        // expected as 00240315.
        const char* userBits;
        const char* date; // or nullptr
    };

    // Adds nothing to the base class; TEST_P and the table below need a type that carries the
    // parameter.
    class RenderThenCheck : public testing::TestWithParam<RoundTrip>
    {
    };

    // What render wrote, check reads back: rate, times, count, flags, user
    // bits or date, level and polarity; libltc decodes the same first frame
    // and as many frames.
    TEST_P (RenderThenCheck, ReportsWhatWasRendered)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        const auto file = render (scratch, "ltc.wav", c.renderOptions);
        const auto checked = checkJson (file, scratch, c.checkOptions);
        const auto& json = checked.json;

        // Stops here on failure, because without a good report each field below would fail too and
        // bury the error text printed here.
        ASSERT_EQ (checked.outcome.exitCode, 0) << checked.outcome.errorText << checked.text;
        EXPECT_EQ (checked.outcome.errorText, "");
        EXPECT_EQ (json["ltc_found"], juce::var (true));
        EXPECT_EQ (json["continuous"], juce::var (true));
        EXPECT_EQ (json["frame_rate"].toString(), c.frameRate);
        EXPECT_EQ ((bool)json["drop_frame"], c.dropFrame);
        // The flag is counted frame by frame: a drop-frame render must carry it in all its frames,
        // any other render in none.
        EXPECT_EQ ((int)json["drop_frame_flagged_frames"], c.dropFrame ? c.frameCount : 0);
        EXPECT_EQ (json["first_timecode"].toString(), c.first);
        EXPECT_EQ (json["last_timecode"].toString(), c.last);
        EXPECT_EQ ((int)json["frame_count"], c.frameCount);
        EXPECT_EQ (json["user_bits"].toString(), c.userBits);
        // A row without a date expects the JSON value null, which parses to an empty var, and not
        // an empty string.
        EXPECT_EQ (json["date"], c.date != nullptr ? juce::var (c.date) : juce::var());
        EXPECT_EQ (json["polarity"].toString(), "positive");
        // The renders are expected to peak at half of full scale: 20 log10 (0.5) = -6.02 dB.
        EXPECT_NEAR ((double)json["peak_dbfs"], -6.02, 0.01);
        EXPECT_EQ ((int)json["first_frame_sample"], 0);
        // Frames need not be a whole number of samples long. At 29.97 fps and 48 kHz one takes
        // 1601.6 samples, so its edges have to fall on a neighbouring sample and a perfect render
        // still deviates by a fraction.
        EXPECT_LE ((double)json["largest_deviation_samples"], 1.0);
        EXPECT_EQ (json["discontinuities"].size(), 0);

        const auto rate = (double)json["sample_rate"];
        const auto fps = juce::String (c.frameRate).getDoubleValue();
        const auto decoded = decodeLtc (loadFirstChannel (file), rate, fps);
        // front() on an empty vector is undefined, so an empty decode has to end the test here.
        ASSERT_FALSE (decoded.empty());
        const auto& t = decoded.front().time;
        // Drop-frame times are written with a semicolon before the frames, as 00:00:59;00, while
        // the libltc time is formatted with colons only. Evening out the separator lets one
        // comparison serve both kinds.
        EXPECT_EQ (json["first_timecode"].toString().replaceCharacter (';', ':'),
                   juce::String::formatted ("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames));

        // libltc leaves out the last frame, which no transition closes.
        EXPECT_EQ ((int)decoded.size(), c.frameCount - 1);

        // The report for people says the same.
        const auto text = runCheck ({file.getFullPathName().toStdString()}, scratch);
        EXPECT_EQ (text.outcome.exitCode, 0);
        EXPECT_TRUE (text.text.contains ("Result      continuous")) << text.text;
        EXPECT_TRUE (text.text.contains (juce::String (c.first) + " ... " + c.last)) << text.text;
    }

    // Last times follow from start and count. 48 frames at 24 fps are two seconds, so 23:59:59:00
    // ends on 00:00:00:23. With drop-frame, 60 frames from 00:00:59;00 are 30 in second 59, then
    // 28 from 00:01:00;02 to ;29 because ;00 and ;01 are skipped, then 00:01:01;00 and ;01. A
    // tenth minute skips nothing: 30 frames from 00:09:59;20 are 10 up to ;29 and 20 more up to
    // 00:10:00;19.
    INSTANTIATE_TEST_SUITE_P (
        Table, RenderThenCheck,
        testing::Values (
            RoundTrip{"Fps24AcrossMidnight",
                      {"--fps", "24", "--start", "23:59:59:00", "--duration", "48"},
                      {},
                      "24",
                      false,
                      "23:59:59:00",
                      "00:00:00:23",
                      48,
                      "00000000",
                      nullptr},
            // The same frame numbers as 24 fps, told apart by their spacing.
            RoundTrip{"Fps23976AcrossMidnight",
                      {"--fps", "23.976", "--start", "23:59:59:00", "--duration", "48"},
                      {},
                      "23.976",
                      false,
                      "23:59:59:00",
                      "00:00:00:23",
                      48,
                      "00000000",
                      nullptr},
            RoundTrip{"Fps23976WithDateAt44k1",
                      {"--fps", "23.976", "--start", "10:00:00:00", "--duration", "120", "--rate", "44100", "--date",
                       "2024-03-15"},
                      {},
                      "23.976",
                      false,
                      "10:00:00:00",
                      "10:00:04:23",
                      120,
                      "00240315",
                      "2024-03-15"},
            RoundTrip{"Fps25",
                      {"--start", "10:00:00:00", "--duration", "00:00:10:00"},
                      {},
                      "25",
                      false,
                      "10:00:00:00",
                      "10:00:09:24",
                      250,
                      "00000000",
                      nullptr},
            RoundTrip{"Fps2997NonDrop",
                      {"--fps", "29.97", "--start", "00:00:59:00", "--duration", "60", "--bits", "16"},
                      {},
                      "29.97",
                      false,
                      "00:00:59:00",
                      "00:01:00:29",
                      60,
                      "00000000",
                      nullptr},
            RoundTrip{"DropFrameWithDate",
                      {"--fps", "29.97", "--drop-frame", "--start", "00:00:59;00", "--duration", "60", "--date",
                       "2024-03-15"},
                      {},
                      "29.97",
                      true,
                      "00:00:59;00",
                      "00:01:01;01",
                      60,
                      "00240315",
                      "2024-03-15"},
            RoundTrip{"Fps30UserBitsAcrossMidnight",
                      {"--fps", "30", "--start", "23:59:59:00", "--duration", "60", "--user-bits", "0123ABCD"},
                      {},
                      "30",
                      false,
                      "23:59:59:00",
                      "00:00:00:29",
                      60,
                      "0123ABCD",
                      nullptr},
            RoundTrip{
                "StereoSecondChannelAt44k1",
                {"--start", "01:00:00:00", "--duration", "50", "--rate", "44100", "--channels", "2", "--bits", "16"},
                {"--channel", "2"},
                "25",
                false,
                "01:00:00:00",
                "01:00:01:24",
                50,
                "00000000",
                nullptr},
            RoundTrip{"FloatDropFrameAt96k",
                      {"--fps", "29.97", "--drop-frame", "--start", "00:09:59;20", "--duration", "30", "--rate",
                       "96000", "--bits", "32f"},
                      {},
                      "29.97",
                      true,
                      "00:09:59;20",
                      "00:10:00;19",
                      30,
                      "00000000",
                      nullptr},
            RoundTrip{"Fps30At8k",
                      {"--fps", "30", "--start", "12:00:00:00", "--duration", "90", "--rate", "8000", "--bits", "16"},
                      {},
                      "30",
                      false,
                      "12:00:00:00",
                      "12:00:02:29",
                      90,
                      "00000000",
                      nullptr}),
        CaseName{});

    //==========================================================================
    // Ten seconds from 10:00:00:00 at 48 kHz, as floats, to damage.
    std::vector<float> tenSeconds (const ScratchFolder& scratch)
    {
        // 250 frames of 1920 samples make 480000 samples. The undamaged clean.wav stays in the
        // scratch folder, where ReversedRecordingCountsDown checks it again.
        return loadFirstChannel (
            render (scratch, "clean.wav", {"--start", "10:00:00:00", "--duration", "250", "--bits", "32f"}));
    }

    // Holds for k >= 1 only: frame 0 is reported at sample 0, not 1. frameStart (50), the place of
    // most of the damage, is 96001, the start of 10:00:02:00.
    constexpr int frameStart (int k) { return 1920 * k + 1; }

    /** A sample of a file under a minute long, at 48 kHz, as "00:00:SS.mmm". */
    juce::String fileTime (int sample)
    {
        // Adding half of 48000 before the division rounds to the nearest millisecond. Sample 96001
        // gives 96025000 / 48000 = 2000, so "00:00:02.000". For the ten-second files here the
        // product stays near 480 million, well within an int.
        const auto millis = (sample * 1000 + 24000) / 48000;
        return juce::String::formatted ("00:00:%02d.%03d", millis / 1000, millis % 1000);
    }

    // One way to damage the ten-second render and what check must then say of it.
    struct Damage
    {
        const char* name;
        // Works on the samples in place and may change how many there are, as a cut or an
        // insertion does.
        std::function<void (std::vector<float>&)> damage;
        int exitCode;
        // Empty when check must find no break at all. Otherwise at least the first four entries
        // are there; missing_frames adds a count, and dropout adds length, whether it resumes on
        // time, and the expected timecode.
        std::vector<juce::var> discontinuity; // type, sample, before, after, then the kind's own fields
    };

    class DamagedFile : public testing::TestWithParam<Damage>
    {
    };

    TEST_P (DamagedFile, ReportsTheBreak)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        auto samples = tenSeconds (scratch);
        // The damage functions index the samples at fixed places without looking at the size, so a
        // render of the wrong length must stop the test before they run.
        ASSERT_EQ (samples.size(), 480000u);
        c.damage (samples);
        const auto file = writeWav (scratch, "damaged.wav", {samples});
        const auto checked = checkJson (file, scratch);
        const auto& json = checked.json;

        ASSERT_EQ (checked.outcome.exitCode, c.exitCode) << checked.outcome.errorText << checked.text;
        // Every row leaves the first frame readable, so the start is the same whatever follows.
        EXPECT_EQ (json["first_timecode"].toString(), "10:00:00:00");
        const auto list = json["discontinuities"];

        // The rows that only change polarity, level or noise end here, before the search through
        // libltc's frames, since they have no pair of frames to look for.
        if (c.discontinuity.empty())
        {
            EXPECT_EQ (list.size(), 0) << checked.text;
            return;
        }

        // One piece of damage must give exactly one entry: a second would mean that the same break
        // was reported twice or that reading lost its place after it.
        ASSERT_EQ (list.size(), 1) << checked.text;
        const auto& d = list[0];
        EXPECT_EQ (d["type"], c.discontinuity[0]);
        EXPECT_EQ ((int)d["sample"], (int)c.discontinuity[1]);
        EXPECT_EQ (d["time"].toString(), fileTime ((int)c.discontinuity[1]));
        EXPECT_EQ (d["before"], c.discontinuity[2]);
        EXPECT_EQ (d["after"], c.discontinuity[3]);

        // The guards also keep the indexing valid: the lists for repeated_frame and invalid_frame
        // have four entries, so there is no entry 4 to read.
        if (d["type"] == juce::var ("missing_frames"))
        {
            EXPECT_EQ (d["missing_frames"], c.discontinuity[4]);
        }

        // The expected field is the timecode a clock running on through the gap would show. It
        // equals the after field when the signal resumes on time and differs when silence was put
        // in.
        if (d["type"] == juce::var ("dropout"))
        {
            EXPECT_EQ (d["length_samples"], c.discontinuity[4]);
            EXPECT_EQ (d["resumes_on_time"], c.discontinuity[5]);
            EXPECT_EQ (d["expected"], c.discontinuity[6]);
        }

        // libltc sees the same break between the same two frames.
        const auto decoded = decodeLtc (samples, 48000);
        bool found = false;

        // Compares neighbours, so it starts at the second frame; with fewer than two frames
        // decoded, found stays false and the test fails. Only the timecodes are matched, not the
        // sample positions.
        for (size_t k = 1; k < decoded.size(); ++k)
        {
            // Colons are enough in this format because the damaged files are all 25 fps, without
            // drop-frame semicolons.
            const auto before = decoded[k - 1].time, after = decoded[k].time;
            const auto fmt = [] (const Timecode& t)
            { return juce::String::formatted ("%02d:%02d:%02d:%02d", t.hours, t.minutes, t.seconds, t.frames); };

            if (fmt (before) == d["before"].toString() && fmt (after) == d["after"].toString())
                found = true;
        }

        EXPECT_TRUE (found) << "libltc does not see " << d["before"].toString() << " followed by "
                            << d["after"].toString();
    }

    // Removes the samples from up to but not including from + count and closes the gap, so
    // everything later moves forward by count. The range must lie inside x.
    void cut (std::vector<float>& x, int from, int count) { x.erase (x.begin() + from, x.begin() + from + count); }

    // The new samples come by value on purpose: RepeatedFrame builds them from x itself, and
    // inserting a range that points into the same vector, which may reallocate, is not allowed.
    void insert (std::vector<float>& x, int at, std::vector<float> what)
    {
        x.insert (x.begin() + at, what.begin(), what.end());
    }

    // Worked through for Cut: 14400 samples are 7.5 frames, so frames 50 to 56 and half of 57 are
    // gone. Frame 58 began at 111361 and now begins at 96961, which is the sample reported; 50 to
    // 57 make the 8 missing frames. For SilencePutIn, 24000 samples are 12.5 frames, so the signal
    // resumes with 10:00:02:00 where the table expects the clock to be at 10:00:02:13.
    INSTANTIATE_TEST_SUITE_P (
        Table, DamagedFile,
        testing::Values (
            // 0.3 s gone from the start of 10:00:02:00: the signal goes on in
            // the middle of 10:00:02:07, and 10:00:02:08 is the next whole frame.
            Damage{"Cut",
                   [] (auto& x) { cut (x, frameStart (50), 14400); },
                   1,
                   {"missing_frames", frameStart (58) - 14400, "10:00:01:24", "10:00:02:08", 8}},
            Damage{"RepeatedFrame",
                   [] (auto& x) {
                       // The braces take two iterators and so copy a range, here the whole of
                       // frame 50. The copy lands in front of frame 51, which makes frameStart
                       // (51) the start of the second 10:00:02:00 and the sample reported.
                       insert (x, frameStart (51), {x.begin() + frameStart (50), x.begin() + frameStart (51)});
                   },
                   1,
                   {"repeated_frame", frameStart (51), "10:00:02:00", "10:00:02:00"}},
            Damage{"MissingFrame",
                   [] (auto& x) { cut (x, frameStart (50), 1920); },
                   1,
                   {"missing_frames", frameStart (50), "10:00:01:24", "10:00:02:01", 1}},
            // Half a second of silence over the signal: the clock runs on
            // underneath, and 10:00:02:13 is the first whole frame after it.
            Damage{"SilenceOverTheSignal",
                   [] (auto& x) { std::fill (x.begin() + frameStart (50), x.begin() + frameStart (50) + 24000, 0.0f); },
                   1,
                   {"dropout", frameStart (50), "10:00:01:24", "10:00:02:13", frameStart (63) - frameStart (50), true,
                    "10:00:02:13"}},
            // Half a second of silence put in: the timecode stops while the clock does not.
            Damage{"SilencePutIn",
                   [] (auto& x) { insert (x, frameStart (50), std::vector<float> (24000, 0.0f)); },
                   1,
                   {"dropout", frameStart (50), "10:00:01:24", "10:00:02:00", 24000, false, "10:00:02:13"}},
            // Bits 1 and 3 of 10:00:02:00 turned from 0 into 1 (a transition in
            // the middle of each): its frame units read 10, no BCD digit.
            Damage{"CorruptFrame",
                   [] (auto& x)
                   {
                       // A frame has 80 bits of 24 samples. Flipping the 48 samples from the
                       // middle of bit 1 to the middle of bit 3 adds an edge at both ends and
                       // keeps the edges between bits. Bits 1 and 3 weigh 2 and 8, hence the units
                       // of 10. As the flip ends inside the frame, the signal after it is
                       // untouched.
                       for (int i = frameStart (50) + 24 + 12; i < frameStart (50) + 3 * 24 + 12; ++i)
                           x[(size_t)i] = -x[(size_t)i];
                   },
                   1,
                   {"invalid_frame", frameStart (50), "10:00:01:24", "10:00:02:10"}},
            Damage{"InvertedPolarity",
                   [] (auto& x)
                   {
                       // Turning the signal over leaves every edge where it was, and the bits lie
                       // in the spacing of the edges, so the timecode must read the same.
                       for (auto& s : x)
                           s = -s;
                   },
                   0,
                   {}},
            Damage{"LowLevel",
                   [] (auto& x)
                   {
                       // A factor of 0.01 lowers the level by 40 dB, from a peak of about 0.5 to
                       // 0.005.
                       for (auto& s : x)
                           s *= 0.01f;
                   },
                   0,
                   {}},
            Damage{"NoiseAdded",
                   [] (auto& x)
                   {
                       // The fixed seed gives the same noise on each run with the same standard
                       // library, so the test cannot pass one time and fail the next. The
                       // deviation of 0.05 is a tenth of the signal's peak.
                       std::mt19937 random (16);
                       std::normal_distribution<float> noise (0.0f, 0.05f);

                       for (auto& s : x)
                           s += noise (random);
                   },
                   0,
                   {}}),
        CaseName{});

    // A plain TEST: it shares the suite name with the class above but not its parameter, so it
    // runs once. It covers the two fields the table leaves out, and the lines for them in the
    // report for people.
    TEST (DamagedFile, PolarityAndLevelAreReported)
    {
        ScratchFolder scratch;
        auto samples = tenSeconds (scratch);

        // The negative factor does both things at once: it turns the signal over and takes 40 dB
        // off, so the peak goes from -6.02 to -46.02 dBFS.
        for (auto& s : samples)
            s *= -0.01f;

        const auto checked = checkJson (writeWav (scratch, "quiet.wav", {samples}), scratch);
        EXPECT_EQ (checked.json["polarity"].toString(), "negative");
        EXPECT_NEAR ((double)checked.json["peak_dbfs"], -46.02, 0.01);
        EXPECT_EQ ((int)checked.json["frame_count"], 250);

        const auto text =
            runCheck ({scratch.folder.getChildFile ("quiet.wav").getFullPathName().toStdString()}, scratch);
        EXPECT_TRUE (text.text.contains ("Level       -46.0 dBFS peak")) << text.text;
        EXPECT_TRUE (text.text.contains ("negative: every frame starts with a falling edge")) << text.text;
    }

    // Played backwards, the frames come last first and count down one by
    // one: that is no break, and the report says the recording runs in
    // reverse. In reverse, forward frame k lies from sample 479999 - 1920 (k + 1)
    // to 479999 - 1920 k; a frame cut out is still a frame missing.
    TEST (DamagedFile, ReversedRecordingCountsDown)
    {
        ScratchFolder scratch;
        auto samples = tenSeconds (scratch);
        std::reverse (samples.begin(), samples.end());

        const auto file = writeWav (scratch, "reversed.wav", {samples});
        const auto whole = checkJson (file, scratch);
        ASSERT_EQ (whole.outcome.exitCode, 0) << whole.outcome.errorText << whole.text;
        EXPECT_TRUE ((bool)whole.json["runs_backwards"]);
        // Reversal is counted per frame, and all 250 must be seen as reversed.
        EXPECT_EQ ((int)whole.json["reversed_frames"], 250);
        EXPECT_EQ ((int)whole.json["frame_count"], 250);
        EXPECT_EQ (whole.json["first_timecode"].toString(), "10:00:09:24");
        EXPECT_EQ (whole.json["last_timecode"].toString(), "10:00:00:00");
        EXPECT_EQ (whole.json["polarity"].toString(), "positive"); // as rendered, whichever way it is played
        EXPECT_EQ (whole.json["discontinuities"].size(), 0);

        const auto text = runCheck ({file.getFullPathName().toStdString()}, scratch);
        EXPECT_TRUE (
            text.text.contains ("Direction   backwards: the recording runs in reverse, its timecode counts down"))
            << text.text;
        // Counting down by one is the right order here, so the result line reads the same as for a
        // forward recording.
        EXPECT_TRUE (text.text.contains ("Result      continuous")) << text.text;

        // A forward render says nothing of a direction.
        const auto forwards =
            runCheck ({scratch.folder.getChildFile ("clean.wav").getFullPathName().toStdString()}, scratch);
        EXPECT_FALSE (forwards.text.contains ("Direction")) << forwards.text;

        // The vector still holds the reversed signal, as only its contents were written out above.
        // Forward frame 100 is 10:00:04:00 and starts at 479999 - 193920 = 286079 when reversed.
        // Once it is gone, frame 99 begins at that sample, so the break lies between 10:00:04:01
        // and 10:00:03:24.
        cut (samples, 479999 - 1920 * 101, 1920); // 10:00:04:00
        const auto damaged = checkJson (writeWav (scratch, "reversed-cut.wav", {samples}), scratch);
        ASSERT_EQ (damaged.outcome.exitCode, 1) << damaged.text;
        const auto list = damaged.json["discontinuities"];
        ASSERT_EQ (list.size(), 1) << damaged.text;
        EXPECT_EQ (list[0]["type"].toString(), "missing_frames");
        EXPECT_EQ ((int)list[0]["missing_frames"], 1);
        EXPECT_EQ ((int)list[0]["sample"], 479999 - 1920 * 101);
        EXPECT_EQ (list[0]["before"].toString(), "10:00:04:01");
        EXPECT_EQ (list[0]["after"].toString(), "10:00:03:24");
    }

    //==========================================================================
    struct Layout
    {
        const char* name;
        TestWavLayout layout;
        int numChannels;
        // Counted from 1, as --channel counts, and so at most numChannels.
        int channel;
    };

    // Empty for the same reason as the other parameter classes: it only ties the table to the
    // test.
    class WavLayouts : public testing::TestWithParam<Layout>
    {
    };

    // Every sample format and header layout the reader takes, written by hand:
    // the same 100 frames come out of each, from whichever channel holds them.
    TEST_P (WavLayouts, SameFramesFromEveryLayout)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        const auto ltc = loadFirstChannel (
            render (scratch, "ltc.wav", {"--start", "23:59:58:00", "--duration", "100", "--bits", "32f"}));

        // Silence in every channel to begin with, all as long as the LTC, so that the channels can
        // be interleaved sample by sample.
        std::vector<std::vector<float>> channels ((size_t)c.numChannels, std::vector<float> (ltc.size(), 0.0f));
        channels[(size_t)c.channel - 1] = ltc;

        // The sine goes to one channel, the one after the LTC, wrapping round at the end. As
        // channel counts from 1, the remainder is already the index of the next: channel 3 of 4
        // gives index 3, channel 2 of 2 gives index 0. Further channels stay silent. With a single
        // channel the index would be that of the LTC itself, hence the condition.
        if (c.numChannels > 1)
        {
            // Another signal on the other channels, to be ignored.
            for (size_t i = 0; i < ltc.size(); ++i)
                channels[(size_t)(c.channel % c.numChannels)][i] = 0.25f * std::sin ((float)i * 0.05f);
        }

        const auto file = writeWav (scratch, "layout.wav", channels, c.layout);
        const auto checked = checkJson (file, scratch, {"--channel", std::to_string (c.channel)});

        ASSERT_EQ (checked.outcome.exitCode, 0) << checked.outcome.errorText << checked.text;
        EXPECT_EQ ((int)checked.json["channels"], c.numChannels);
        // 100 frames of 1920 samples, counted per channel: the number must not grow with the
        // channels.
        EXPECT_EQ ((int)checked.json["samples"], 192000);
        EXPECT_EQ (checked.json["first_timecode"].toString(), "23:59:58:00");
        EXPECT_EQ (checked.json["last_timecode"].toString(), "00:00:01:24");
        EXPECT_EQ ((int)checked.json["frame_count"], 100);
    }

    using Samples = TestWavLayout::Samples;

    // The inner braces fill TestWavLayout by position, first rate and sample format, then its
    // flags, so a member added in the middle of that struct would shift the meaning of these rows.
    // The two numbers after them are the channel count and the channel with the LTC.
    INSTANTIATE_TEST_SUITE_P (
        Table, WavLayouts,
        testing::Values (Layout{"Int16", {48000, Samples::int16}, 1, 1}, Layout{"Int24", {48000, Samples::int24}, 1, 1},
                         Layout{"Int32", {48000, Samples::int32}, 1, 1},
                         Layout{"Float32", {48000, Samples::float32}, 1, 1},
                         Layout{"ExtensibleInt24ThirdOfFour", {48000, Samples::int24, true}, 4, 3},
                         Layout{"ExtensibleFloatStereo", {48000, Samples::float32, true}, 2, 2},
                         Layout{"Rf64Int16Stereo", {48000, Samples::int16, false, true}, 2, 1},
                         Layout{"StreamedWithoutSize", {48000, Samples::int24, false, false, true}, 1, 1},
                         Layout{"OddChunksAroundFmt", {48000, Samples::int32, false, false, false, true}, 3, 2}),
        CaseName{});

    TEST (CheckInput, StandardInputGivesTheSameReport)
    {
        ScratchFolder scratch;
        const auto file = render (scratch, "ltc.wav", {"--fps", "24", "--duration", "100", "--bits", "16"});
        const auto fromFile = checkJson (file, scratch);

        // From a pipe, as a recorder's output would come.
        const auto out = scratch.folder.getChildFile ("piped.json");
        // The shell hands the words after the script on as $0 and $1, here the tool and the file.
        // Passing them that way, in quotes, keeps paths with spaces whole. A pipeline's exit code
        // is that of its last command, so the one checked below comes from the tool and not from
        // cat.
        const auto piped = ToolProcess ({"/bin/sh", "-c", "cat \"$1\" | exec \"$0\" check --json -", toolPath(),
                                         file.getFullPathName().toStdString()},
                                        out)
                               .wait();

        ASSERT_EQ (piped.exitCode, 0) << piped.errorText;
        auto viaPipe = juce::JSON::parse (out.loadFileAsString());
        EXPECT_EQ (viaPipe["file"].toString(), "standard input");
        // The name of the input is the one field that may differ. With it evened out, comparing
        // the two reports as text covers all the others, without a list here to keep up to date.
        viaPipe.getDynamicObject()->setProperty ("file", fromFile.json["file"]);
        EXPECT_EQ (juce::JSON::toString (viaPipe), juce::JSON::toString (fromFile.json));
    }

    // Exit code 1 means the file was read but holds no continuous LTC; 2 means the request could
    // not be carried out, as with a channel the file does not have.
    TEST (CheckInput, AChannelWithoutLtcSaysSo)
    {
        ScratchFolder scratch;
        const auto file = render (scratch, "ltc.wav", {"--duration", "50"});
        auto samples = loadFirstChannel (file);
        // Silence in channel 1, the LTC in channel 2. The first run below names no channel and is
        // expected to find nothing, so it pins down that channel 2 is not picked up unasked.
        const auto stereo = writeWav (scratch, "stereo.wav", {std::vector<float> (samples.size(), 0.0f), samples});

        const auto silent = runCheck ({stereo.getFullPathName().toStdString()}, scratch);
        EXPECT_EQ (silent.outcome.exitCode, 1);
        EXPECT_TRUE (silent.text.contains ("Result      no LTC found")) << silent.text;

        const auto json = checkJson (stereo, scratch, {"--channel", "1"});
        EXPECT_EQ (json.outcome.exitCode, 1);
        EXPECT_EQ (json.json["ltc_found"], juce::var (false));
        EXPECT_EQ (json.json["continuous"], juce::var (false));

        EXPECT_EQ (checkJson (stereo, scratch, {"--channel", "2"}).outcome.exitCode, 0);

        const auto missing = checkJson (stereo, scratch, {"--channel", "3"});
        EXPECT_EQ (missing.outcome.exitCode, 2);
        EXPECT_NE (missing.outcome.errorText.find ("has 2 channels; --channel must be 1 ... 2"), std::string::npos)
            << missing.outcome.errorText;
    }

    //==========================================================================
    struct BadFile
    {
        const char* name;
        // A function, so the bytes are built when the test runs and not when the table is set up.
        std::function<juce::MemoryBlock()> contents;
        // Pieces that must all occur in the error text, in no set order. They hold the facts a
        // user needs, such as sizes and formats, and leave the rest of the wording free.
        std::vector<std::string> mentions;
        // Last and with a default, so that only the row that needs a pipe has to name it.
        bool throughPipe = false;
    };

    class BadFiles : public testing::TestWithParam<BadFile>
    {
    };

    // A valid file for the rows to spoil. In the default layout it is a 44-byte header and 4800
    // mono samples of 3 bytes, 14400 bytes of data; the offsets and sizes in the table rest on
    // that.
    juce::MemoryBlock smallWav (const TestWavLayout& layout = {})
    {
        return makeTestWav ({std::vector<float> (4800, 0.25f)}, layout);
    }

    // Overwrites bytes in a copy and leaves the size alone, so offset and length must fit inside
    // the block. Numbers in a WAV header are little-endian: {0x55, 0} is 0x0055.
    juce::MemoryBlock patched (juce::MemoryBlock block, size_t offset, std::vector<uint8_t> bytes)
    {
        block.copyFrom (bytes.data(), (int)offset, bytes.size());
        return block;
    }

    // Keeps the first size bytes. The sizes written in the header are not adjusted, so they go on
    // promising the data that was cut off.
    juce::MemoryBlock truncated (juce::MemoryBlock block, size_t size)
    {
        block.setSize (size);
        return block;
    }

    TEST_P (BadFiles, ClearMessageAndExitCode2)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("bad.wav");
        const auto bytes = c.contents();
        // An empty file needs create(), because replaceWithData deletes the file when it is given
        // no bytes.
        ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));

        // A pipe has no length to ask for in advance, so there a shortfall shows only when the
        // data runs out. That is why the message is checked on both ways in.
        const auto outcome = c.throughPipe ? ToolProcess ({"/bin/sh", "-c", "cat \"$1\" | exec \"$0\" check -",
                                                           toolPath(), file.getFullPathName().toStdString()})
                                                 .wait()
                                           : runTool ({"check", file.getFullPathName().toStdString()});

        // A bad file must end in an orderly exit; a process stopped by a signal fails here even if
        // some message came out first.
        EXPECT_EQ (outcome.killedBy, 0);
        EXPECT_EQ (outcome.exitCode, 2) << outcome.errorText;
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with these words.
        EXPECT_EQ (outcome.errorText.rfind ("tovi-ltc: cannot check '", 0), 0u) << outcome.errorText;

        for (const auto& m : c.mentions)
            EXPECT_NE (outcome.errorText.find (m), std::string::npos)
                << "missing \"" << m << "\" in: " << outcome.errorText;
    }

    // For the truncated rows, 5000 bytes less the 44 of the header leave 4956 of the 14400
    // promised. A cut at 30 falls inside the format chunk, whose contents run from 20 to 35; 44 -
    // 8 = 36 ends the file right after that chunk, before the header of the data chunk.
    INSTANTIATE_TEST_SUITE_P (
        Table, BadFiles,
        testing::Values (
            BadFile{"Empty", [] { return juce::MemoryBlock(); }, {"the file is empty"}},
            BadFile{"Text", [] { return juce::MemoryBlock ("hello, this is text", 19); }, {"not a WAV file", "'hell'"}},
            BadFile{"AviRiff",
                    [] {
                        // Bytes 8 to 11 name the kind of RIFF file, which is WAVE in the block
                        // this starts from.
                        return patched (smallWav(), 8, {'A', 'V', 'I', ' '});
                    },
                    {"type 'AVI '"}},
            BadFile{"BigEndianRifx",
                    [] {
                        return patched (smallWav(), 0, {'R', 'I', 'F', 'X'});
                    },
                    {"RIFX"}},
            BadFile{"TruncatedSamples", [] { return truncated (smallWav(), 5000); }, {"truncated", "14400 bytes"}},
            BadFile{"TruncatedSamplesThroughAPipe",
                    [] { return truncated (smallWav(), 5000); },
                    {"truncated", "14400 bytes", "only 4956"},
                    true},
            BadFile{"CutInsideTheHeader", [] { return truncated (smallWav(), 30); }, {"ends inside"}},
            BadFile{"EightBitSamples",
                    [] {
                        // Changes two fields in one go, the bytes per sample frame to 1 and the
                        // bits per sample to 8. They agree with each other, so the sample format
                        // is what is left to object to.
                        return patched (smallWav(), 32, {1, 0, 8, 0});
                    },
                    {"8-bit integer", "16, 24 and 32-bit integer and 32-bit float"}},
            BadFile{"Mp3Inside",
                    [] {
                        return patched (smallWav(), 20, {0x55, 0});
                    },
                    {"format 0x0055"}},
            BadFile{"TwentyFourBitFloat",
                    [] {
                        // Format tag 3 is floating point. The bits per sample stay at 24, and
                        // together they make a format that is not among those taken.
                        return patched (smallWav(), 20, {3, 0});
                    },
                    {"24-bit float"}},
            BadFile{"NoChannels",
                    [] {
                        return patched (smallWav(), 22, {0, 0});
                    },
                    {"0 channels"}},
            BadFile{"WrongBlockAlign",
                    [] {
                        // One channel of 24 bits needs 3 bytes per sample frame, so 5 contradicts
                        // the other fields.
                        return patched (smallWav(), 32, {5, 0});
                    },
                    {"5 bytes per sample frame"}},
            BadFile{"ZeroSampleRate",
                    [] {
                        return patched (smallWav(), 24, {0, 0, 0, 0});
                    },
                    {"sample rate of 0 Hz"}},
            BadFile{"DataBeforeFmt",
                    [] {
                        // Renames the format chunk, the first after the 12 bytes of the RIFF
                        // header, so that a data chunk comes before any format is known.
                        return patched (smallWav(), 12, {'d', 'a', 't', 'a'});
                    },
                    {"before the format chunk"}},
            BadFile{"Rf64WithoutDs64",
                    [] {
                        // In an RF64 file the ds64 chunk comes first after the header and holds
                        // the 64-bit sizes. Under the name JUNK it is a chunk to be skipped, and
                        // the sizes are nowhere to be found.
                        return patched (smallWav ({48000, Samples::int24, false, true}), 12, {'J', 'U', 'N', 'K'});
                    },
                    {"no ds64 chunk"}},
            BadFile{"NoDataChunk", [] { return truncated (smallWav(), 44 - 8); }, {"ends inside"}}),
        CaseName{});
} // namespace
