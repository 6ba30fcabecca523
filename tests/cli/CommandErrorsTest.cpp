// Every bad request gets a message on standard error that names the bad value
// and what would be right, a non-zero exit, and leaves no file behind.

#include "ToolProcess.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
    struct BadInput
    {
        const char* name;
        std::vector<std::string> args; // {out} is a file in an empty folder, {folder} that folder
        int exitCode;
        std::vector<std::string> mentions;
        bool fileExists = false;
    };

    class CommandErrors : public testing::TestWithParam<BadInput>
    {
    };

    TEST_P (CommandErrors, ExplainAndLeaveNoFile)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        const auto out = scratch.folder.getChildFile ("ltc.wav");
        const juce::String before ("a file that must survive");

        if (c.fileExists)
        {
            ASSERT_TRUE (out.replaceWithText (before));
        }

        std::vector<std::string> args;

        for (auto a : c.args)
            args.push_back (juce::String (a)
                                .replace ("{out}", out.getFullPathName())
                                .replace ("{folder}", scratch.folder.getFullPathName())
                                .toStdString());

        const auto outcome = runTool (args);

        EXPECT_EQ (outcome.exitCode, c.exitCode) << outcome.errorText;
        EXPECT_EQ (outcome.errorText.rfind ("tovi-ltc: ", 0), 0u) << outcome.errorText;

        for (const auto& m : c.mentions)
            EXPECT_NE (outcome.errorText.find (m), std::string::npos)
                << "missing \"" << m << "\" in: " << outcome.errorText;

        if (c.fileExists)
        {
            EXPECT_EQ (scratch.contents(), juce::StringArray ("ltc.wav"));
            EXPECT_EQ (out.loadFileAsString(), before);
        }
        else
        {
            EXPECT_TRUE (scratch.contents().isEmpty()) << scratch.contents().joinIntoString (", ");
        }
    }

    std::vector<std::string> render (std::vector<std::string> options)
    {
        options.insert (options.begin(), "render");
        return options;
    }

    INSTANTIATE_TEST_SUITE_P (
        Table, CommandErrors,
        testing::Values (
            BadInput { "StartHour24",
                       render ({ "--start", "24:00:00:00", "--duration", "25", "-o", "{out}" }),
                       2,
                       { "'24:00:00:00'", "hours must be 00 ... 23", "00:00:00:00 ... 23:59:59:24" } },
            BadInput { "StartFrame25",
                       render ({ "--start", "10:00:00:25", "--duration", "25", "-o", "{out}" }),
                       2,
                       { "'10:00:00:25'", "frames must be 00 ... 24", "00:00:00:00 ... 23:59:59:24" } },
            BadInput { "StartNotATime",
                       render ({ "--start", "10:00", "--duration", "25", "-o", "{out}" }),
                       2,
                       { "'10:00'", "HH:MM:SS:FF", "00:00:00:00 ... 23:59:59:24" } },
            BadInput { "DurationZero",
                       render ({ "--duration", "0", "-o", "{out}" }),
                       2,
                       { "'0'", "1 ... 2160000 frames", "00:00:00:01 ... 24:00:00:00" } },
            BadInput { "DurationZeroAsTimecode",
                       render ({ "--duration", "00:00:00:00", "-o", "{out}" }),
                       2,
                       { "'00:00:00:00'", "1 ... 2160000 frames" } },
            BadInput { "DurationNegative",
                       render ({ "--duration", "-25", "-o", "{out}" }),
                       2,
                       { "'-25'", "1 ... 2160000 frames" } },
            BadInput { "DurationFrame25",
                       render ({ "--duration", "00:00:01:25", "-o", "{out}" }),
                       2,
                       { "'00:00:01:25'", "frames must be 00 ... 24" } },
            BadInput { "DurationBeyondADay",
                       render ({ "--duration", "2160001", "-o", "{out}" }),
                       2,
                       { "'2160001'", "1 ... 2160000 frames" } },
            BadInput { "RateTooLow",
                       render ({ "--duration", "25", "--rate", "7999", "-o", "{out}" }),
                       2,
                       { "'7999'", "8000 ... 192000" } },
            BadInput { "RateTooHigh",
                       render ({ "--duration", "25", "--rate", "192001", "-o", "{out}" }),
                       2,
                       { "'192001'", "8000 ... 192000" } },
            BadInput { "RateNotWhole",
                       render ({ "--duration", "25", "--rate", "44100.5", "-o", "{out}" }),
                       2,
                       { "'44100.5'", "whole number", "8000 ... 192000" } },
            BadInput { "ThreeChannels",
                       render ({ "--duration", "25", "--channels", "3", "-o", "{out}" }),
                       2,
                       { "'3'", "1 or 2" } },
            BadInput { "EightBits",
                       render ({ "--duration", "25", "--bits", "8", "-o", "{out}" }),
                       2,
                       { "'8'", "16, 24 or 32f" } },
            BadInput { "ThirtyTwoBitsNeedF",
                       render ({ "--duration", "25", "--bits", "32", "-o", "{out}" }),
                       2,
                       { "'32'", "32f" } },
            BadInput { "UnknownOption",
                       render ({ "--duration", "25", "--loop", "-o", "{out}" }),
                       2,
                       { "unknown option '--loop'", "--help" } },
            BadInput { "MissingValue", render ({ "-o", "{out}", "--duration" }), 2, { "--duration needs a value" } },
            BadInput { "NoDuration", render ({ "-o", "{out}" }), 2, { "--duration", "1 ... 2160000 frames" } },
            BadInput { "NoOutput", render ({ "--duration", "25" }), 2, { "-o FILE" } },
            BadInput { "NoCommand", {}, 2, { "'render'" } },
            BadInput {
                "UnknownCommand", { "rendre", "--duration", "25", "-o", "{out}" }, 2, { "'rendre'", "'render'" } },
            BadInput { "ExistingFileWithoutForce",
                       render ({ "--duration", "25", "-o", "{out}" }),
                       1,
                       { "ltc.wav' already exists", "--force" },
                       true },
            BadInput {
                "OutputIsAFolder", render ({ "--duration", "25", "--force", "-o", "{folder}" }), 1, { "is a folder" } },
            BadInput { "FolderMissing",
                       render ({ "--duration", "25", "-o", "{folder}/missing/ltc.wav" }),
                       1,
                       { "missing/ltc.wav'", "/missing' does not exist" } },
            BadInput { "OptionGivenTwice",
                       render ({ "-d", "25", "-o", "{out}", "--duration", "50" }),
                       2,
                       { "--duration is given twice" } },
            BadInput { "SwitchGivenTwice",
                       render ({ "-f", "-d", "25", "-o", "{out}", "--force" }),
                       2,
                       { "--force is given twice" } },
            BadInput { "SwitchWithAValue",
                       render ({ "--force=yes", "-d", "25", "-o", "{out}" }),
                       2,
                       { "'--force' takes no value" } },
            BadInput { "UnknownShortOptionInABundle",
                       render ({ "-fx", "-d", "25", "-o", "{out}" }),
                       2,
                       { "unknown option '-x' in '-fx'" } },
            // After "--" nothing is an option any more.
            BadInput { "OptionsEndAtDoubleDash",
                       render ({ "-d", "25", "--", "-o", "{out}" }),
                       2,
                       { "unexpected argument '-o'" } },
            BadInput { "ControlCharactersAreEscaped",
                       render ({ "-d", "25", "--bits", "2\x1b[31m4", "-o", "{out}" }),
                       2,
                       { "invalid sample format '2\\x1b[31m4'" } }),
        CaseName {});
}
