// tovi-ltc render at every frame rate, drop-frame or not, with user bits or a
// date, proven by libltc: it decodes each file frame by frame, and its own
// frame counting (ltc_frame_increment, which knows drop-frame and the
// calendar) says what each frame must be.

#include "ToolProcess.h"
#include "support/CaseName.h"
#include "support/LtcDecoding.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <ltc.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // One row of the table. Rows fill it by position and may stop early, so a row with a date has
    // to write 0 for userBits first. Nothing ties options to the fields below them: rate, start,
    // duration and date are given twice and must be changed together.
    struct RateCase
    {
        const char* name;
        std::vector<std::string> options; // all but -o
        double framesPerSecond;
        bool dropFrame;
        Timecode start;
        int durationFrames;
        int sampleRate;
        int64_t numSamples; // worked out by hand: duration x rate / frame rate, rounded
        uint32_t userBits = 0;
        int dateYear = 0, dateMonth = 0, dateDay = 0; // 0: no date
    };

    // Frame numbers run over whole counts even where the rate is fractional: 29.97 gives 30 and
    // 24000/1001 gives 24, while 24, 25 and 30 stay as they are. libltc needs this count to know
    // when the seconds roll over.
    int frameNumbersPerSecond (double fps) { return (int)std::ceil (fps); }

    // The standard tells libltc where a frame keeps its polarity and binary group flag bits, which
    // differ at 25 fps. The exact comparison works because the table writes 25.0 as a literal.
    // 23.976 and 24 fall below 24.5; 29.97 and 30 take the last value.
    LTC_TV_STANDARD standardOf (double fps)
    {
        if (fps == 25.0)
            return LTC_TV_625_50;
        return fps < 24.5 ? LTC_TV_FILM_24 : LTC_TV_525_60;
    }

    // Lays the decoded bytes over libltc's bit-field struct so that its functions can read them.
    // The bytes must be in LTCFrame's own order and no more than its size, as the copy length
    // comes from the source.
    LTCFrame frameOf (const DecodedFrame& decoded)
    {
        LTCFrame frame;
        std::memset (&frame, 0, sizeof (frame));
        std::memcpy (&frame, decoded.bits.data(), decoded.bits.size());
        return frame;
    }

    class RenderedAtRate : public testing::TestWithParam<RateCase>
    {
    };

    // Renders one row with the tool, reads the file back and decodes it, then walks the decoded
    // frames beside an expected frame that libltc steps on by one each time. Only the first
    // expected frame is built from the row, so a wrong count or roll-over shows at the frame where
    // it happens.
    TEST_P (RenderedAtRate, LibltcReadsEveryFrame)
    {
        const auto& c = GetParam();
        const auto hasDate = c.dateYear != 0;
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("ltc.wav");

        auto args = c.options;
        args.insert (args.end(), {"-o", file.getFullPathName().toStdString()});
        const auto outcome = runTool (args);
        ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;

        juce::WavAudioFormat wav;
        // The reader takes over the stream released here, and true makes JUCE delete it if no
        // reader can be made; the result is then null.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        // The length must match to the sample, with the rounding already done in the table.
        ASSERT_EQ (reader->lengthInSamples, c.numSamples);
        ASSERT_EQ (reader->sampleRate, c.sampleRate);

        juce::AudioBuffer<float> audio (1, (int)c.numSamples);
        ASSERT_TRUE (reader->read (&audio, 0, (int)c.numSamples, 0, true, false));
        const std::vector<float> samples (audio.getReadPointer (0), audio.getReadPointer (0) + c.numSamples);
        const auto decoded = decodeLtc (samples, c.sampleRate, c.framesPerSecond);

        // libltc reports a frame at the transition after its last bit, which the last frame lacks.
        ASSERT_GE ((int)decoded.size(), c.durationFrames - 1);
        ASSERT_LE ((int)decoded.size(), c.durationFrames);

        const auto standard = standardOf (c.framesPerSecond);
        // With LTC_USE_DATE libltc treats the user bits as date and time zone and carries the date
        // past midnight; without it they stay plain data.
        const auto flags = hasDate ? LTC_USE_DATE : 0;

        SMPTETimecode start{};
        std::strcpy (start.timezone, "+0000");
        start.hours = (unsigned char)c.start.hours;
        start.mins = (unsigned char)c.start.minutes;
        start.secs = (unsigned char)c.start.seconds;
        start.frame = (unsigned char)c.start.frames;
        // SMPTETimecode keeps a two-digit year: 1999 becomes 99 and 2024 becomes 24. Rows without
        // a date leave all three date fields at 0.
        start.years = (unsigned char)(c.dateYear % 100);
        start.months = (unsigned char)c.dateMonth;
        start.days = (unsigned char)c.dateDay;

        LTCFrame expected;
        // The reset comes first because it clears the whole frame, dfbit included. dfbit has to be
        // set before the frame is counted on, as libltc looks at it to skip numbers.
        ltc_frame_reset (&expected);
        expected.dfbit = c.dropFrame ? 1 : 0;
        ltc_time_to_frame (&expected, &start, standard, flags);

        // Filled only without a date, since these groups would overwrite the date that
        // ltc_time_to_frame has just stored.
        if (!hasDate)
        {
            const auto bits = c.userBits;
            // The lowest four bits go to the first group: 0xdeadbeef gives user1 = f, user2 = e,
            // user3 = e, user4 = b and so on up to user8 = d.
            expected.user1 = bits & 0xf;
            expected.user2 = (bits >> 4) & 0xf;
            expected.user3 = (bits >> 8) & 0xf;
            expected.user4 = (bits >> 12) & 0xf;
            expected.user5 = (bits >> 16) & 0xf;
            expected.user6 = (bits >> 20) & 0xf;
            expected.user7 = (bits >> 24) & 0xf;
            expected.user8 = (bits >> 28) & 0xf;
        }

        // Kept as a fraction so that rounding does not add up over the frames: 44100 / 29.97 is
        // about 1471.47, which puts frame 9 near sample 13243.
        const auto samplesPerFrame = c.sampleRate / c.framesPerSecond;

        for (size_t k = 0; k < decoded.size(); ++k)
        {
            auto frame = frameOf (decoded[k]);
            SMPTETimecode got, want;
            ltc_frame_to_time (&got, &frame, flags);
            ltc_frame_to_time (&want, &expected, flags);
            const auto where = "frame " + std::to_string (k);

            ASSERT_EQ ((Timecode{got.hours, got.mins, got.secs, got.frame}),
                       (Timecode{want.hours, want.mins, want.secs, want.frame}))
                << where;
            ASSERT_EQ (frame.dfbit, c.dropFrame ? 1u : 0u) << where;
            ASSERT_EQ (frame.col_frame, 0u) << where;
            // Compares all 32 bits at once, so with a date this also covers date and time zone as
            // they are coded.
            ASSERT_EQ (ltc_frame_get_user_bits (&frame), ltc_frame_get_user_bits (&expected)) << where;

            // Binary group flags where the rate keeps them: a date sets flag 2 alone.
            ASSERT_EQ (ltc_frame_parse_bcg_flags (&frame, standard), hasDate ? 4 : 0) << where;

            // The polarity correction bit of the rate already keeps the zeros even.
            auto corrected = frame;
            ltc_frame_set_parity (&corrected, standard);
            ASSERT_EQ (std::memcmp (&corrected, &frame, sizeof (frame)), 0) << where;

            if (hasDate)
            {
                // From 1999-12-31 23:59:59:20 at 25 fps, frames 0 to 4 keep year 99, and frame 5
                // is midnight with year 0, month 1 and day 1.
                ASSERT_EQ (got.years, want.years) << where;
                ASSERT_EQ (got.months, want.months) << where;
                ASSERT_EQ (got.days, want.days) << where;
                ASSERT_STREQ (got.timezone, "+0000") << where;
            }

            // 80 bits at 80 x the frame rate: frame k starts k frames of time in, as
            // near as libltc's estimate of the start goes.
            EXPECT_NEAR ((double)decoded[k].startSample, (double)k * samplesPerFrame, 4.0) << where;

            // Must come last, since expected stands for frame k until its checks are done. From
            // 00:00:59;25 in drop-frame, frames 0 to 4 carry numbers 25 to 29 and frame 5 is
            // 00:01:00;02; across the tenth minute frame 5 is 00:10:00;00, as no numbers are
            // dropped there.
            ltc_frame_increment (&expected, frameNumbersPerSecond (c.framesPerSecond), standard, flags);
        }
    }

    // Rows that cross a boundary start a few frames before it, so the roll-over falls inside a
    // short render: 23:59:59:20 at 24 fps reaches midnight at frame 4. Sample counts use the exact
    // fractional rate: 30 x 48000 x 1001 / 30000 = 48048 at 29.97.
    INSTANTIATE_TEST_SUITE_P (
        Table, RenderedAtRate,
        testing::Values (RateCase{"Fps24AcrossMidnight",
                                  {"render", "--fps", "24", "--start", "23:59:59:20", "--duration", "10"},
                                  24.0,
                                  false,
                                  {23, 59, 59, 20},
                                  10,
                                  48000,
                                  20000},
                         RateCase{"Fps25WithUserBits",
                                  {"render", "--start", "10:00:00:00", "--duration", "30", "--user-bits", "DEADBEEF"},
                                  25.0,
                                  false,
                                  {10, 0, 0, 0},
                                  30,
                                  48000,
                                  57600,
                                  0xdeadbeefu},
                         RateCase{"Fps2997NonDropAcrossAMinute",
                                  {"render", "--fps", "29.97", "--start", "00:00:59:20", "--duration", "30"},
                                  29.97,
                                  false,
                                  {0, 0, 59, 20},
                                  30,
                                  48000,
                                  48048},
                         RateCase{
                             "DropFrameAcrossAMinute",
                             {"render", "--fps", "29.97", "--drop-frame", "--start", "00:00:59;25", "--duration", "10"},
                             29.97,
                             true,
                             {0, 0, 59, 25},
                             10,
                             48000,
                             16016},
                         // 10 x 44100 x 1001 / 30000 = 14714.7
                         RateCase{"DropFrameAcrossATenthMinuteAt44k1",
                                  {"render", "--fps", "29.97", "--drop-frame", "--start", "00:09:59:25", "--duration",
                                   "10", "--rate", "44100", "--bits", "16"},
                                  29.97,
                                  true,
                                  {0, 9, 59, 25},
                                  10,
                                  44100,
                                  14715},
                         RateCase{"DropFrameAcrossMidnightIntoALeapDay",
                                  {"render", "--fps", "29.97", "--drop-frame", "--start", "23:59:59;25", "--duration",
                                   "10", "--date", "2024-02-28"},
                                  29.97,
                                  true,
                                  {23, 59, 59, 25},
                                  10,
                                  48000,
                                  16016,
                                  0,
                                  2024,
                                  2,
                                  28},
                         RateCase{"Fps30AcrossMidnightWithUserBitsAt96k",
                                  {"render", "--fps", "30", "--start", "23:59:59:25", "--duration", "10", "--user-bits",
                                   "0123abcd", "--rate", "96000", "--bits", "32f"},
                                  30.0,
                                  false,
                                  {23, 59, 59, 25},
                                  10,
                                  96000,
                                  32000,
                                  0x0123abcdu},
                         RateCase{"Fps25DateIntoANewYear",
                                  {"render", "--date", "1999-12-31", "--start", "23:59:59:20", "--duration", "10"},
                                  25.0,
                                  false,
                                  {23, 59, 59, 20},
                                  10,
                                  48000,
                                  19200,
                                  0,
                                  1999,
                                  12,
                                  31},
                         RateCase{"Fps24DateAt8k",
                                  {"render", "--fps", "24", "--date", "2024-03-15", "--start", "12:00:00:00",
                                   "--duration", "48", "--rate", "8000"},
                                  24.0,
                                  false,
                                  {12, 0, 0, 0},
                                  48,
                                  8000,
                                  16000,
                                  0,
                                  2024,
                                  3,
                                  15},
                         // 10 x 48,000 x 1001 / 24,000 = 20,020 samples.
                         RateCase{"Fps23976AcrossMidnight",
                                  {"render", "--fps", "23.976", "--start", "23:59:59:20", "--duration", "10"},
                                  24000.0 / 1001.0,
                                  false,
                                  {23, 59, 59, 20},
                                  10,
                                  48000,
                                  20020},
                         // 30 x 44,100 x 1001 / 24,000 = 55,180.125 samples; the date moves into a leap day.
                         RateCase{"Fps23976DateAt44k1",
                                  {"render", "--fps", "23.976", "--date", "2024-02-28", "--start", "23:59:59:10",
                                   "--duration", "30", "--rate", "44100"},
                                  24000.0 / 1001.0,
                                  false,
                                  {23, 59, 59, 10},
                                  30,
                                  44100,
                                  55180,
                                  0,
                                  2024,
                                  2,
                                  28}),
        CaseName{});

    // The duration is a timecode of the chosen rate: an hour of drop-frame is
    // 107,892 frames, 3,599.9964 seconds; an hour of non-drop 29.97 is 108,000
    // frames, 3,603.6 seconds.
    TEST (RenderedAtRate, DurationCountsInTheRate)
    {
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("ltc.wav");
        const auto path = file.getFullPathName().toStdString();

        struct Length
        {
            std::vector<std::string> options;
            // Frames x 8000 / frame rate: 107892 x 8000 x 1001 / 30000 = 28799971.2, rounded to
            // 28799971, and 36036 x 800 is 3603.6 seconds x 8000.
            int64_t numSamples;
        };

        for (const auto& c : {Length{{"--fps", "29.97", "--drop-frame"}, 28'799'971},
                              Length{{"--fps", "29.97"}, 36036 * 800}, Length{{"--fps", "24"}, 3600 * 8000}})
        {
            // The low rate and 16 bits keep an hour to about 58 MB. The loop reuses one path, so
            // from the second pass on the file is already there, which is why --force is passed.
            std::vector<std::string> args{"render", "--duration", "01:00:00:00", "--rate", "8000",
                                          "--bits", "16",         "--force",     "-o",     path};
            args.insert (args.end(), c.options.begin(), c.options.end());
            const auto outcome = runTool (args);
            ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;
            // A 44-byte header and two bytes for each mono sample: 28799971 samples make 57599986
            // bytes. The size alone gives the length, so nothing is decoded. The message prints
            // options[1], the rate, so a row needs at least two options.
            EXPECT_EQ (file.getSize(), 44 + 2 * c.numSamples) << c.options[1];
        }
    }
} // namespace
