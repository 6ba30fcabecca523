// The forms in which options may be written, read in the process; what a bad
// value says is in CommandErrorsTest, through the built program.

#include "cli/CommandLine.h"
#include "cli/PrintableText.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
    // A command line that must be read without complaint, and the settings it must give. Rows that
    // say the same thing in different spellings carry the same expected values.
    struct Accepted
    {
        const char* name;
        std::vector<std::string> args;
        // 25 in every row, whether the number is a separate argument, attached to -d or joined
        // with '='.
        int64_t durationFrames;
        // The name must come back as the bytes that were typed, so one that is not valid UTF-8,
        // such as caf followed by the byte E9, may not be converted on the way. A '-' stays a '-'.
        std::string output;
        // True in the two rows that bundle -f with another short option; the others show that
        // replacing is off unless asked for.
        bool force;
    };

    class AcceptedSpellings : public testing::TestWithParam<Accepted>
    {
    };

    // Calls the parser directly, with no process and no folder, so names such as a.wav need not
    // exist.
    TEST_P (AcceptedSpellings, ReadAsTheUsualConventionsHaveIt)
    {
        const auto& c = GetParam();
        const auto parsed = parseCommandLine (c.args);

        // Stops here if the line was refused, since the settings would then say nothing about the
        // spelling; the parser's own message tells why.
        ASSERT_EQ (parsed.action, CommandLine::Action::render) << parsed.error;
        EXPECT_EQ (parsed.settings.durationFrames, c.durationFrames);
        EXPECT_EQ (parsed.settings.outputPath, c.output);
        EXPECT_EQ (parsed.settings.replaceExisting, c.force);
    }

    // In a bundle a switch lets the reading go on, while an option that takes a value ends it. In
    // -foa.wav, f is the switch and o takes the rest, a.wav; in -fd 25 nothing follows d, so the
    // next argument is its value. A long option is split at its first '=', so --output=a=b.wav
    // gives a=b.wav. A '--' with nothing after it is accepted.
    INSTANTIATE_TEST_SUITE_P (
        Table, AcceptedSpellings,
        testing::Values (
            Accepted{"Separate", {"render", "--duration", "25", "--output", "a.wav"}, 25, "a.wav", false},
            Accepted{"AfterEquals", {"render", "--duration=25", "--output=a.wav"}, 25, "a.wav", false},
            Accepted{"ShortSeparate", {"render", "-d", "25", "-o", "a.wav"}, 25, "a.wav", false},
            Accepted{"ShortAttached", {"render", "-d25", "-oa.wav"}, 25, "a.wav", false},
            Accepted{"AttachedStandardOutput", {"render", "-d25", "-o-"}, 25, "-", false},
            Accepted{"BundledSwitchThenValue", {"render", "-fd", "25", "-o", "a.wav"}, 25, "a.wav", true},
            Accepted{"BundledSwitchThenAttachedValue", {"render", "-foa.wav", "-d25"}, 25, "a.wav", true},
            Accepted{"EqualsInsideAValue", {"render", "-d", "25", "--output=a=b.wav"}, 25, "a=b.wav", false},
            // A value is the next argument, whatever it looks like.
            Accepted{"ValueLooksLikeHelp", {"render", "-d", "25", "-o", "-h"}, 25, "-h", false},
            Accepted{"ValueLooksLikeLongHelp", {"render", "-o", "--help", "-d", "25"}, 25, "--help", false},
            Accepted{"ValueIsDoubleDash", {"render", "-o", "--", "-d", "25"}, 25, "--", false},
            Accepted{"NameThatIsNotUtf8", {"render", "-d", "25", "-o", "caf\xe9.wav"}, 25, "caf\xe9.wav", false},
            Accepted{"NothingAfterDoubleDash", {"render", "-d", "25", "-o", "a.wav", "--"}, 25, "a.wav", false}),
        CaseName{});

    //==============================================================================
    struct TimecodeSpelling
    {
        const char* name;
        std::vector<std::string> args;
        // The rate that holds once the whole line is read; fps25 in the rows without --fps.
        FrameRate rate;
        // Decides which labels exist: 00:01:00:00 is accepted as a start at 29.97 without
        // drop-frame, while CommandErrorsTest expects it to be refused with the switch.
        bool dropFrame;
        // Hours, minutes, seconds, frames; {} is the start expected when -s is absent.
        Timecode start;
        // A count after conversion, so a timecode depends on the rate: 00:00:01:00 is 30 at 30 fps
        // and 24 at 24 fps. A bare number is frames already, so -d25 gives 25 at 24 fps too.
        int64_t durationFrames;
        // Typed digits keep their order, the first one highest, and the case of letters does not
        // matter: 0123abCD is 0x0123ABCD.
        uint32_t userBits; // 2024-03-15 as SMPTE 309 lays it out is 0x00240315
        // Kept beside the value because the bits alone cannot tell: the same eight digits could be
        // typed with --user-bits, which is expected to leave this false.
        bool holdsDate;
    };

    class TimecodeSpellings : public testing::TestWithParam<TimecodeSpelling>
    {
    };

    // The frame rate, drop-frame, user bits and date in every form a value
    // may take; the start and the duration are read at the rate, wherever
    // --fps and --drop-frame stand.
    TEST_P (TimecodeSpellings, ReadAtTheChosenRate)
    {
        const auto& c = GetParam();
        const auto parsed = parseCommandLine (c.args);

        ASSERT_EQ (parsed.action, CommandLine::Action::render) << parsed.error;
        const auto& format = parsed.settings.frameFormat;
        EXPECT_EQ (format.timecode.rate, c.rate);
        EXPECT_EQ (format.timecode.dropFrame, c.dropFrame);
        EXPECT_EQ (parsed.settings.start, c.start);
        // Shows that conversion waits for the rate: in FpsAfterEqualsAndLast the duration
        // 00:00:01:00 stands before --fps=24, and reading it at the default rate would give 25
        // instead of 24.
        EXPECT_EQ (parsed.settings.durationFrames, c.durationFrames);
        EXPECT_EQ (format.userBits, c.userBits);
        EXPECT_EQ (format.userBitsHoldDate, c.holdsDate);
    }

    // Several starts use the highest frame number of their rate, 29 at 30 fps and 23 at 24 and
    // 23.976, where one more would be out of range. NonDropAt2997 expects 60 x 30 = 1800 frames
    // for a minute, because labels at 29.97 count 30 to the second and without drop-frame none is
    // skipped.
    INSTANTIATE_TEST_SUITE_P (
        Table, TimecodeSpellings,
        testing::Values (
            TimecodeSpelling{"Defaults", {"render", "-d25", "-oa.wav"}, FrameRate::fps25, false, {}, 25, 0, false},
            TimecodeSpelling{"FpsSeparate",
                             {"render", "--fps", "30", "-s", "05:00:00:29", "-d", "00:00:01:00", "-oa.wav"},
                             FrameRate::fps30,
                             false,
                             {5, 0, 0, 29},
                             30,
                             0,
                             false},
            // A day at 23.976 has 24-frame labels: a minute is 1,440 frames.
            TimecodeSpelling{"Fps23976",
                             {"render", "--fps", "23.976", "-s", "23:59:59:23", "-d", "00:01:00:00", "-oa.wav"},
                             FrameRate::fps23_976,
                             false,
                             {23, 59, 59, 23},
                             1440,
                             0,
                             false},
            TimecodeSpelling{"FpsAfterEqualsAndLast",
                             {"render", "-s05:00:00:23", "-d00:00:01:00", "-oa.wav", "--fps=24"},
                             FrameRate::fps24,
                             false,
                             {5, 0, 0, 23},
                             24,
                             0,
                             false},
            // 00:10:00;00 in drop-frame is 17982 frames: ten minutes of 1800
            // less nine minutes' two dropped numbers.
            TimecodeSpelling{
                "DropFrameBeforeItsRate",
                {"render", "--drop-frame", "-s", "00:09:59;29", "--duration=00:10:00;00", "--fps=29.97", "-oa.wav"},
                FrameRate::fps29_97,
                true,
                {0, 9, 59, 29},
                17982,
                0,
                false},
            TimecodeSpelling{"NonDropAt2997",
                             {"render", "--fps", "29.97", "-s00:01:00:00", "-d", "00:01:00:00", "-oa.wav"},
                             FrameRate::fps29_97,
                             false,
                             {0, 1, 0, 0},
                             1800,
                             0,
                             false},
            TimecodeSpelling{"UserBitsSeparate",
                             {"render", "--user-bits", "0123abCD", "-d25", "-oa.wav"},
                             FrameRate::fps25,
                             false,
                             {},
                             25,
                             0x0123ABCDu,
                             false},
            TimecodeSpelling{"UserBitsAfterEquals",
                             {"render", "-d25", "--user-bits=FFFFFFFF", "-oa.wav"},
                             FrameRate::fps25,
                             false,
                             {},
                             25,
                             0xFFFFFFFFu,
                             false},
            TimecodeSpelling{"DateSeparate",
                             {"render", "--date", "2024-03-15", "-d25", "-oa.wav"},
                             FrameRate::fps25,
                             false,
                             {},
                             25,
                             0x00240315u,
                             true},
            TimecodeSpelling{"DateAfterEquals",
                             {"render", "-d25", "-oa.wav", "--date=2024-03-15", "--fps=24"},
                             FrameRate::fps24,
                             false,
                             {},
                             25,
                             0x00240315u,
                             true}),
        CaseName{});

    //==============================================================================
    struct CheckSpelling
    {
        const char* name;
        std::vector<std::string> args;
        // The file argument as typed; '-' is handed on unchanged for standard input.
        std::string input;
        // Counted from 1, and 1 when --channel is absent. ChannelAfterEquals expects 12 to be
        // accepted although no a.wav is made here, so the number is not held against the channels
        // of a real file at this stage.
        int channel;
        bool json;
    };

    class CheckSpellings : public testing::TestWithParam<CheckSpelling>
    {
    };

    // check reads its options as render does: the file is the one argument
    // that is not an option, '-' is standard input, '--' ends the options.
    TEST_P (CheckSpellings, ReadAsTheUsualConventionsHaveIt)
    {
        const auto& c = GetParam();
        const auto parsed = parseCommandLine (c.args);

        // The two commands fill different parts of the result, parsed.check here and
        // parsed.settings for render, so the action has to be right before the fields below mean
        // anything.
        ASSERT_EQ (parsed.action, CommandLine::Action::check) << parsed.error;
        EXPECT_EQ (parsed.check.inputPath, c.input);
        EXPECT_EQ (parsed.check.channel, c.channel);
        EXPECT_EQ (parsed.check.json, c.json);
    }

    // In NameLikeAnOption, --json still counts because it stands before '--', while --channel
    // after it is the file; read as an option it would lack a value. In NameLikeHelp, -h after
    // '--' must not bring up the help.
    INSTANTIATE_TEST_SUITE_P (
        Table, CheckSpellings,
        testing::Values (
            CheckSpelling{"FileOnly", {"check", "a.wav"}, "a.wav", 1, false},
            CheckSpelling{"OptionsFirst", {"check", "--json", "--channel", "2", "a.wav"}, "a.wav", 2, true},
            CheckSpelling{"ChannelAfterEquals", {"check", "a.wav", "--channel=12"}, "a.wav", 12, false},
            CheckSpelling{"StandardInput", {"check", "-", "--json"}, "-", 1, true},
            CheckSpelling{"NameLikeAnOption", {"check", "--json", "--", "--channel"}, "--channel", 1, true},
            CheckSpelling{"NameLikeHelp", {"check", "--", "-h"}, "-h", 1, false},
            CheckSpelling{"NameThatIsNotUtf8", {"check", "caf\xe9.wav"}, "caf\xe9.wav", 1, false}),
        CaseName{});

    //==============================================================================
    struct Information
    {
        const char* name;
        std::vector<std::string> args;
        // Either showHelp or showVersion; mistakes elsewhere on the line must not turn it into
        // fail.
        CommandLine::Action action;
    };

    class InformationWins : public testing::TestWithParam<Information>
    {
    };

    TEST_P (InformationWins, WhereverItStandsAsAnOption)
    {
        // Only the action is compared, so these rows promise nothing about the error text or the
        // settings that come with it.
        EXPECT_EQ (parseCommandLine (GetParam().args).action, GetParam().action);
    }

    using A = CommandLine::Action;

    // When both are asked for the first one wins, so --version --help shows the version. Bundled
    // has -h found behind the switch in -fh, and in InCheckOverAMissingFile -V comes before the
    // complaint that check needs a file. The limit of the rule is in AcceptedSpellings: an -h that
    // stands where a value is due is that value.
    INSTANTIATE_TEST_SUITE_P (
        Table, InformationWins,
        testing::Values (Information{"OverABadValue", {"render", "--rate", "5", "--help"}, A::showHelp},
                         Information{"OverAnUnknownOption", {"render", "--loop", "-h"}, A::showHelp},
                         Information{"Bundled", {"render", "-fh"}, A::showHelp},
                         Information{"Version", {"render", "-d", "25", "-V"}, A::showVersion},
                         Information{"BeforeTheCommand", {"-h", "render"}, A::showHelp},
                         Information{"AfterAnUnknownCommand", {"rendre", "--help"}, A::showHelp},
                         Information{"FirstOfTheTwo", {"--version", "--help"}, A::showVersion},
                         Information{"InCheck", {"check", "a.wav", "--help"}, A::showHelp},
                         Information{"InCheckOverAMissingFile", {"check", "-V"}, A::showVersion}),
        CaseName{});

    //==============================================================================
    struct Refused
    {
        const char* name;
        std::vector<std::string> args;
        // Matched with its quotes and letter case. Where a row writes \\xe9, the message must hold
        // the four characters backslash, x, e and 9 in place of the raw byte.
        std::string error; // part of the message
    };

    class RefusedSpellings : public testing::TestWithParam<Refused>
    {
    };

    // Tries the reading alone; exit codes and files left behind play no part here.
    TEST_P (RefusedSpellings, SayWhy)
    {
        const auto parsed = parseCommandLine (GetParam().args);
        // Fatal, because a line that was accepted has no refusal to search.
        ASSERT_EQ (parsed.action, CommandLine::Action::fail);
        EXPECT_TRUE (parsed.error.contains (GetParam().error)) << parsed.error;
    }

    // An option counts as given however it is spelled: -d 25 and -d25 are the same option twice,
    // the message uses the long name, and repeating an equal value is no excuse. {""} is one empty
    // argument and so an unknown command, while {} is no argument at all. In
    // StartBeyondTheRateGivenLater, frame 29 would fit 30 fps, but the --fps=25 at the end allows
    // only 00 to 24.
    INSTANTIATE_TEST_SUITE_P (
        Table, RefusedSpellings,
        testing::Values (
            Refused{"OptionsEndAtDoubleDash",
                    {"render", "-d", "25", "-o", "a.wav", "--", "-f"},
                    "unexpected argument '-f'"},
            Refused{"HelpAfterDoubleDash",
                    {"render", "-d", "25", "-o", "a.wav", "--", "--help"},
                    "unexpected argument '--help'"},
            Refused{"GivenTwice", {"render", "-d", "25", "-o", "a.wav", "-d25"}, "--duration is given twice"},
            Refused{
                "SameValueTwice", {"render", "-o", "a.wav", "-d", "25", "--output=a.wav"}, "--output is given twice"},
            Refused{"MissingValueAtTheEnd", {"render", "-d25", "-o"}, "--output needs a value"},
            Refused{"SwitchWithAValue", {"render", "-d25", "-oa.wav", "--force=1"}, "'--force' takes no value"},
            Refused{"UnknownInABundle", {"render", "-fz"}, "unknown option '-z' in '-fz'"},
            Refused{"OptionBeforeTheCommand", {"--rate", "48000", "render"}, "the command comes first"},
            Refused{"StrayArgument",
                    {"render", "-d", "25", "a.wav"},
                    "unexpected argument 'a.wav'; give the output file with -o"},
            Refused{"EmptyCommand", {""}, "unknown command ''"},
            Refused{"NoCommand", {}, "no command given; the commands are 'render' and 'check'"},
            // The frame rate options follow the same conventions.
            Refused{"FrameRateTwice", {"render", "--fps=30", "-d25", "-oa.wav", "--fps", "24"}, "--fps is given twice"},
            Refused{"DropFrameTwice",
                    {"render", "--fps=29.97", "--drop-frame", "-d25", "-oa.wav", "--drop-frame"},
                    "--drop-frame is given twice"},
            Refused{"DropFrameWithAValue",
                    {"render", "--drop-frame=yes", "-d25", "-oa.wav"},
                    "'--drop-frame' takes no value"},
            Refused{"DateNeedsAValue", {"render", "-d25", "-oa.wav", "--date"}, "--date needs a value"},
            Refused{"DateAfterDoubleDash",
                    {"render", "-d25", "-oa.wav", "--", "--date=2024-03-15"},
                    "unexpected argument '--date=2024-03-15'"},
            Refused{"UserBitsNotUtf8", {"render", "-d25", "-oa.wav", "--user-bits", "0123ABC\xe9"}, "'0123ABC\\xe9'"},
            // The start is read against the rate, wherever --fps stands.
            Refused{"StartBeyondTheRateGivenLater",
                    {"render", "-s05:00:00:29", "-d25", "-oa.wav", "--fps=25"},
                    "frames must be 00 ... 24 at 25 fps"},
            // check's options too.
            Refused{
                "CheckChannelTwice", {"check", "--channel=2", "a.wav", "--channel", "2"}, "--channel is given twice"},
            Refused{"CheckJsonWithAValue", {"check", "--json=1", "a.wav"}, "'--json' takes no value"},
            Refused{"CheckChannelNeedsAValue", {"check", "a.wav", "--channel"}, "--channel needs a value"},
            Refused{"CheckRenderOption", {"check", "-o", "a.wav"}, "unknown option '-o'"},
            Refused{"CheckSecondFile", {"check", "a.wav", "--", "-b.wav"}, "'-b.wav' is a second one"},
            Refused{"CheckEmptyName", {"check", ""}, "the file name is empty"},
            Refused{"CheckSecondFileNotUtf8", {"check", "a.wav", "caf\xe9.wav"}, "'caf\\xe9.wav' is a second one"}),
        CaseName{});

    //==============================================================================
    TEST (PrintableText, ShowsBytesAsTypedAndEscapesWhatDoesNotPrint)
    {
        // Pairs of input bytes and expected text. A sequence that is invalid or does not print is
        // escaped whole, byte by byte: C2 85 is U+0085, E2 80 AE is U+202E, and ED A0 80 would be
        // U+D800. Some literals are split because a hex escape in C++ takes in every hex digit
        // that follows: \xa9 directly before the a of "ance" would be read as \xa9a.
        const std::pair<std::string, std::string> cases[] = {
            {"ltc.wav", "ltc.wav"},
            {"S\xc3\xa9"
             "ance \xe2\x84\x96"
             "1",
             "S\xc3\xa9"
             "ance \xe2\x84\x96"
             "1"},
            {"caf\xe9", "caf\\xe9"},                  // Latin-1
            {"a\nb\tc\x7f", "a\\x0ab\\x09c\\x7f"},    // controls and DEL
            {"\xc2\x85", "\\xc2\\x85"},               // a C1 control, valid UTF-8
            {"\xc0\xaf", "\\xc0\\xaf"},               // over-long '/'
            {"\xed\xa0\x80", "\\xed\\xa0\\x80"},      // a UTF-16 surrogate
            {"\xf0\x9f\x8e\xac", "\xf0\x9f\x8e\xac"}, // four bytes, printable
            {"\xf0\x9f\x8e", "\\xf0\\x9f\\x8e"},      // cut short
            {"a\xe2\x80\xae"
             "b",
             "a\\xe2\\x80\\xaeb"}, // right-to-left override
            {"\xef\xbb\xbf"
             "x",
             "\\xef\\xbb\\xbfx"}, // byte order mark
        };

        // toStdString gives UTF-8, so characters that print are compared as the very bytes that
        // went in.
        for (const auto& [bytes, shown] : cases)
            EXPECT_EQ (printableText (bytes).toStdString(), shown);

        // The same escaping inside single quotes, the form in which the expected messages above
        // show a bad name or value.
        EXPECT_EQ (quotedText ("caf\xe9").toStdString(), "'caf\\xe9'");
    }
} // namespace
