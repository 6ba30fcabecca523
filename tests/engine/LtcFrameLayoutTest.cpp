// Frames at every rate, checked bit for bit by hand where the layout differs
// from 25 fps, and read back through libltc, whose frame structure names the
// fields of SMPTE 12M independently of this code.

#include "engine/LtcFrameLayout.h"
#include "engine/SmpteDate.h"
#include "engine/TimecodeCounting.h"
#include "support/CaseName.h"
#include "support/FrameBitsText.h"

#include <ltc.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    LTCFrame asLibltcFrame (const LtcFrameBits& bits)
    {
        LTCFrame frame;
        std::memset (&frame, 0, sizeof (frame));
        auto* bytes = reinterpret_cast<uint8_t*> (&frame);

        for (size_t i = 0; i < bits.size(); ++i)
            bytes[i / 8] = static_cast<uint8_t> (bytes[i / 8] | (bits[i] << (i % 8)));

        return frame;
    }

    LTC_TV_STANDARD standardOf (FrameRate rate)
    {
        switch (rate)
        {
            case FrameRate::fps24:
            case FrameRate::fps23_976:
                return LTC_TV_FILM_24;
            case FrameRate::fps25:
                return LTC_TV_625_50;
            case FrameRate::fps29_97:
            case FrameRate::fps30:
                return LTC_TV_525_60;
        }

        return LTC_TV_625_50;
    }

    struct HandWrittenFrame
    {
        const char* name;
        Timecode time;
        LtcFrameFormat format;
        const char* bits; // bit 0 first, in groups of eight
    };

    class FrameBits : public testing::TestWithParam<HandWrittenFrame>
    {
    };

    TEST_P (FrameBits, BitForBit)
    {
        EXPECT_EQ (bitsAsGroupsOfEight (buildLtcFrame (GetParam().time, GetParam().format)), GetParam().bits);
    }

    INSTANTIATE_TEST_SUITE_P (
        Table, FrameBits,
        testing::Values (
            // All zero: 67 zeros, so the polarity bit is set: bit 59 at 25 fps ...
            HandWrittenFrame{"MidnightAt25",
                             {},
                             {},
                             "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00010000 00111111 "
                             "11111101"},
            // ... and bit 27 at 30 fps.
            HandWrittenFrame{"MidnightAt30",
                             {},
                             {{FrameRate::fps30, false}, 0, false},
                             "00000000 00000000 00000000 00010000 00000000 00000000 00000000 00000000 00111111 "
                             "11111101"},
            // 05:00:00:29 at 29.97 drop-frame: frames 9 and 2, drop-frame bit 10, hours 5;
            // 61 zeros, so bit 27 is set.
            HandWrittenFrame{"DropFrame",
                             {5, 0, 0, 29},
                             {{FrameRate::fps29_97, true}, 0, false},
                             "10010000 01100000 00000000 00010000 00000000 00000000 10100000 00000000 00111111 "
                             "11111101"},
            // User bits 0x12345678: group 1 holds 8, group 8 holds 1, each least significant bit first.
            HandWrittenFrame{"UserBitsAt24",
                             {},
                             {{FrameRate::fps24, false}, 0x12345678u, false},
                             "00000001 00001110 00000110 00001010 00000010 00001100 00000100 00001000 00111111 "
                             "11111101"},
            // 23.976 lays its frames out as 24 does.
            HandWrittenFrame{"UserBitsAt23976",
                             {},
                             {{FrameRate::fps23_976, false}, 0x12345678u, false},
                             "00000001 00001110 00000110 00001010 00000010 00001100 00000100 00001000 00111111 "
                             "11111101"},
            // A date sets binary group flag 2: bit 43 at 25 fps. 2024-03-15 is 0x00240315.
            HandWrittenFrame{"DateAt25",
                             {},
                             {{}, 0x00240315u, true},
                             "00001010 00001000 00001100 00000000 00000010 00010100 00000000 00010000 00111111 "
                             "11111101"},
            // ... and bit 59 at 30 fps, where the polarity bit 27 now keeps the zeros even.
            HandWrittenFrame{"DateAt30",
                             {},
                             {{FrameRate::fps30, false}, 0x00240315u, true},
                             "00001010 00001000 00001100 00010000 00000010 00000100 00000000 00010000 00111111 "
                             "11111101"}),
        CaseName{});

    // With the default format every frame of the day is exactly the plug-in's frame.
    TEST (FrameLayout, DefaultIsThePlugInsFrame)
    {
        for (int32_t n = 0; n < TimecodeRate::framesPerDay; ++n)
        {
            const auto t = timecodeFromFrameNumber (n);
            ASSERT_EQ (buildLtcFrame (t, LtcFrameFormat{}), buildLtcFrame (t)) << formatTimecode (t);
        }
    }

    struct FormatCase
    {
        const char* name;
        LtcFrameFormat format;
    };

    class FramesReadByLibltc : public testing::TestWithParam<FormatCase>
    {
    };

    // libltc finds the time, the drop-frame flag, the user bits and the binary
    // group flags where each belongs at the rate, and its own parity rule for
    // the rate changes nothing.
    TEST_P (FramesReadByLibltc, FieldsWhereLibltcLooks)
    {
        const auto& format = GetParam().format;
        const auto standard = standardOf (format.timecode.rate);
        const auto day = framesPerDay (format.timecode);

        for (int32_t n = 0; n < day; n += 37)
        {
            const auto t = timecodeFromFrameNumber (n, format.timecode);
            const auto bits = buildLtcFrame (t, format);
            auto frame = asLibltcFrame (bits);

            SMPTETimecode read;
            ltc_frame_to_time (&read, &frame, format.userBitsHoldDate ? LTC_USE_DATE : 0);
            ASSERT_EQ (t, (Timecode{read.hours, read.mins, read.secs, read.frame}));
            ASSERT_EQ (frame.dfbit, format.timecode.usesDropFrame() ? 1u : 0u);
            ASSERT_EQ (frame.col_frame, 0u);
            ASSERT_EQ (ltc_frame_get_user_bits (&frame), format.userBits);
            ASSERT_EQ (ltc_frame_parse_bcg_flags (&frame, standard), format.userBitsHoldDate ? 4 : 0);

            if (format.userBitsHoldDate)
            {
                CalendarDate date;
                ASSERT_TRUE (dateFromUserBits (format.userBits, date));
                EXPECT_EQ (read.years, date.year % 100);
                EXPECT_EQ (read.months, date.month);
                EXPECT_EQ (read.days, date.day);
                EXPECT_STREQ (read.timezone, "+0000");
            }

            auto reparity = frame;
            ltc_frame_set_parity (&reparity, standard);
            ASSERT_EQ (std::memcmp (&reparity, &frame, sizeof (frame)), 0) << formatTimecode (t, format.timecode);

            int zeros = 0;
            for (auto b : bits)
                zeros += b == 0 ? 1 : 0;
            ASSERT_EQ (zeros % 2, 0);
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Formats, FramesReadByLibltc,
        testing::Values (FormatCase{"At24", {{FrameRate::fps24, false}, 0, false}},
                         FormatCase{"At23976WithDate",
                                    {{FrameRate::fps23_976, false}, userBitsFromDate ({2000, 2, 29}), true}},
                         FormatCase{"At25WithUserBits", {{}, 0xdeadbeefu, false}},
                         FormatCase{"At2997", {{FrameRate::fps29_97, false}, 0x0000000fu, false}},
                         FormatCase{"At2997DropFrameWithDate",
                                    {{FrameRate::fps29_97, true}, userBitsFromDate ({2024, 2, 29}), true}},
                         FormatCase{"At30WithDate",
                                    {{FrameRate::fps30, false}, userBitsFromDate ({1999, 12, 31}), true}},
                         FormatCase{"At25WithDate", {{}, userBitsFromDate ({2049, 12, 31}), true}}),
        CaseName{});
} // namespace
