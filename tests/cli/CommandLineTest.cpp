// The forms in which options may be written, read in the process; what a bad
// value says is in CommandErrorsTest, through the built program.

#include "cli/CommandLine.h"
#include "cli/PrintableText.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
    struct Accepted
    {
        const char* name;
        std::vector<std::string> args;
        int64_t durationFrames;
        std::string output;
        bool force;
    };

    class AcceptedSpellings : public testing::TestWithParam<Accepted>
    {
    };

    TEST_P (AcceptedSpellings, ReadAsTheUsualConventionsHaveIt)
    {
        const auto& c = GetParam();
        const auto parsed = parseCommandLine (c.args);

        ASSERT_EQ (parsed.action, CommandLine::Action::render) << parsed.error;
        EXPECT_EQ (parsed.settings.durationFrames, c.durationFrames);
        EXPECT_EQ (parsed.settings.outputPath, c.output);
        EXPECT_EQ (parsed.settings.replaceExisting, c.force);
    }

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
    struct Information
    {
        const char* name;
        std::vector<std::string> args;
        CommandLine::Action action;
    };

    class InformationWins : public testing::TestWithParam<Information>
    {
    };

    TEST_P (InformationWins, WhereverItStandsAsAnOption)
    {
        EXPECT_EQ (parseCommandLine (GetParam().args).action, GetParam().action);
    }

    using A = CommandLine::Action;

    INSTANTIATE_TEST_SUITE_P (
        Table, InformationWins,
        testing::Values (Information{"OverABadValue", {"render", "--rate", "5", "--help"}, A::showHelp},
                         Information{"OverAnUnknownOption", {"render", "--loop", "-h"}, A::showHelp},
                         Information{"Bundled", {"render", "-fh"}, A::showHelp},
                         Information{"Version", {"render", "-d", "25", "-V"}, A::showVersion},
                         Information{"BeforeTheCommand", {"-h", "render"}, A::showHelp},
                         Information{"AfterAnUnknownCommand", {"rendre", "--help"}, A::showHelp},
                         Information{"FirstOfTheTwo", {"--version", "--help"}, A::showVersion}),
        CaseName{});

    //==============================================================================
    struct Refused
    {
        const char* name;
        std::vector<std::string> args;
        std::string error; // part of the message
    };

    class RefusedSpellings : public testing::TestWithParam<Refused>
    {
    };

    TEST_P (RefusedSpellings, SayWhy)
    {
        const auto parsed = parseCommandLine (GetParam().args);
        ASSERT_EQ (parsed.action, CommandLine::Action::fail);
        EXPECT_TRUE (parsed.error.contains (GetParam().error)) << parsed.error;
    }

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
            Refused{"NoCommand", {}, "no command given; the command is 'render'"}),
        CaseName{});

    //==============================================================================
    TEST (PrintableText, ShowsBytesAsTypedAndEscapesWhatDoesNotPrint)
    {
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

        for (const auto& [bytes, shown] : cases)
            EXPECT_EQ (printableText (bytes).toStdString(), shown);

        EXPECT_EQ (quotedText ("caf\xe9").toStdString(), "'caf\\xe9'");
    }
} // namespace
