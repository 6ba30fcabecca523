// Every bad request gets a message on standard error that names the bad value
// and what would be right, a non-zero exit, and leaves no file behind.

#include "ToolProcess.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
    // One row of the table below. It is an aggregate filled in the order of its fields, so a new
    // field belongs at the end with a default; anywhere else, the rows that exist would be read
    // wrongly or fail to compile. Each row becomes a test that runs the tool once.
    struct BadInput
    {
        const char* name;
        // Order matters in some rows: FrameRateNeedsValue puts --fps last so that nothing is left
        // to be its value.
        std::vector<std::string> args; // {out} is a file in an empty folder, {folder} that folder
        // 2 where the arguments, or the file given to check, are refused; 1 where the arguments
        // read well but the output cannot be written: an existing file without --force, a folder
        // in its place, or a missing parent folder.
        int exitCode;
        // Fragments, not the whole message: each must occur somewhere in the error text, in no set
        // order. The quotes around a value are part of the fragment, so '0' is not satisfied by a
        // 0 inside 2160000.
        std::vector<std::string> mentions;
        // Left out by every row but ExistingFileWithoutForce, the one case whose target is there
        // before the tool runs. It chooses both the set-up and what the folder must hold
        // afterwards.
        bool fileExists = false;
    };

    // Holds no state or set-up; what a case needs on disk is made in the test body.
    class CommandErrors : public testing::TestWithParam<BadInput>
    {
    };

    // Fills in the row's paths, runs the tool once, then judges the exit code, the text and the
    // folder. The checks after the run are EXPECTs, so a wrong exit code does not hide a wrong
    // message or a stray file.
    TEST_P (CommandErrors, ExplainAndLeaveNoFile)
    {
        const auto& c = GetParam();
        // Local to the test body, so each row has its own folder and a file left by one case
        // cannot be blamed on the next.
        ScratchFolder scratch;
        // Only a path so far: getChildFile creates nothing on disk. The name has to agree with the
        // one compared against the folder's contents below.
        const auto out = scratch.folder.getChildFile ("ltc.wav");
        // Plain text rather than audio, so output written over it would show in the comparison at
        // the end.
        const juce::String before ("a file that must survive");

        if (c.fileExists)
        {
            // Fatal on failure: without the file in place the tool would have nothing to refuse,
            // and the checks below would judge a different case.
            ASSERT_TRUE (out.replaceWithText (before));
        }

        // Built at run time because the folder's path is not known when the table is written.
        // NoCommand has no arguments, so this stays empty and the tool is run with none.
        std::vector<std::string> args;

        // The placeholders are replaced wherever they occur inside an argument, so they combine
        // with other text: {folder}/missing/ltc.wav names a file below a folder that does not
        // exist, and -{folder}/missing.wav becomes a name that begins with a dash.
        for (auto a : c.args)
            args.push_back (juce::String (a)
                                .replace ("{out}", out.getFullPathName())
                                .replace ("{folder}", scratch.folder.getFullPathName())
                                .toStdString());

        const auto outcome = runTool (args);

        // The error text is attached so that a failure shows whether the tool refused for some
        // other reason.
        EXPECT_EQ (outcome.exitCode, c.exitCode) << outcome.errorText;
        // rfind with position 0 can match only at index 0, so the text has to begin with the
        // prefix; a prefix that comes after other output gives npos and fails.
        EXPECT_EQ (outcome.errorText.rfind ("tovi-ltc: ", 0), 0u) << outcome.errorText;

        for (const auto& m : c.mentions)
            EXPECT_NE (outcome.errorText.find (m), std::string::npos)
                << "missing \"" << m << "\" in: " << outcome.errorText;

        if (c.fileExists)
        {
            // Exact equality: the old file must be listed and nothing beside it, so a listed
            // temporary file would fail the case too.
            EXPECT_EQ (scratch.contents(), juce::StringArray ("ltc.wav"));
            // The name alone would not reveal a file that was emptied or rewritten, so the text is
            // compared as well.
            EXPECT_EQ (out.loadFileAsString(), before);
        }
        else
        {
            // Holds for the check rows too, where {out} names a file that was never made:
            // CheckChannelZero must complain of the channel, not of the absent file. On failure
            // the names left behind are printed.
            EXPECT_TRUE (scratch.contents().isEmpty()) << scratch.contents().joinIntoString (", ");
        }
    }

    // Puts the command in front so that a row lists only the options, in the order given. The
    // vector is taken by value, so the insertion changes this copy alone. Rows about check or a
    // wrong command write out their whole argument list instead.
    std::vector<std::string> render (std::vector<std::string> options)
    {
        options.insert (options.begin(), "render");
        return options;
    }

    // The upper duration limits are the frames in a day, and the rows ask for one more. At 25 fps
    // a day is 24 x 3600 x 25 = 2160000, so 2160001 is refused; at 30 fps it is 2592000.
    // Drop-frame skips two numbers in 54 minutes of each hour, 2 x 54 x 24 = 2592 a day, which
    // leaves 2589408. The fragments are matched literally, so a change to a limit or to the
    // wording of a message has to be made here too.
    INSTANTIATE_TEST_SUITE_P (
        Table, CommandErrors,
        testing::Values (
            BadInput{"StartHour24",
                     render ({"--start", "24:00:00:00", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'24:00:00:00'", "hours must be 00 ... 23", "00:00:00:00 ... 23:59:59:24"}},
            BadInput{"StartFrame25",
                     render ({"--start", "10:00:00:25", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'10:00:00:25'", "frames must be 00 ... 24", "00:00:00:00 ... 23:59:59:24"}},
            BadInput{"StartNotATime",
                     render ({"--start", "10:00", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'10:00'", "HH:MM:SS:FF", "00:00:00:00 ... 23:59:59:24"}},
            BadInput{"DurationZero",
                     render ({"--duration", "0", "-o", "{out}"}),
                     2,
                     {"'0'", "1 ... 2160000 frames", "00:00:00:01 ... 24:00:00:00"}},
            BadInput{"DurationZeroAsTimecode",
                     render ({"--duration", "00:00:00:00", "-o", "{out}"}),
                     2,
                     {"'00:00:00:00'", "1 ... 2160000 frames"}},
            BadInput{"DurationNegative",
                     render ({"--duration", "-25", "-o", "{out}"}),
                     2,
                     {"'-25'", "1 ... 2160000 frames"}},
            BadInput{"DurationFrame25",
                     render ({"--duration", "00:00:01:25", "-o", "{out}"}),
                     2,
                     {"'00:00:01:25'", "frames must be 00 ... 24"}},
            BadInput{"DurationBeyondADay",
                     render ({"--duration", "2160001", "-o", "{out}"}),
                     2,
                     {"'2160001'", "1 ... 2160000 frames"}},
            BadInput{"RateTooLow",
                     render ({"--duration", "25", "--rate", "7999", "-o", "{out}"}),
                     2,
                     {"'7999'", "8000 ... 192000"}},
            BadInput{"RateTooHigh",
                     render ({"--duration", "25", "--rate", "192001", "-o", "{out}"}),
                     2,
                     {"'192001'", "8000 ... 192000"}},
            BadInput{"RateNotWhole",
                     render ({"--duration", "25", "--rate", "44100.5", "-o", "{out}"}),
                     2,
                     {"'44100.5'", "whole number", "8000 ... 192000"}},
            BadInput{
                "ThreeChannels", render ({"--duration", "25", "--channels", "3", "-o", "{out}"}), 2, {"'3'", "1 or 2"}},
            BadInput{
                "EightBits", render ({"--duration", "25", "--bits", "8", "-o", "{out}"}), 2, {"'8'", "16, 24 or 32f"}},
            BadInput{
                "ThirtyTwoBitsNeedF", render ({"--duration", "25", "--bits", "32", "-o", "{out}"}), 2, {"'32'", "32f"}},
            BadInput{"UnknownOption",
                     render ({"--duration", "25", "--loop", "-o", "{out}"}),
                     2,
                     {"unknown option '--loop'", "--help"}},
            BadInput{"MissingValue", render ({"-o", "{out}", "--duration"}), 2, {"--duration needs a value"}},
            BadInput{"NoDuration", render ({"-o", "{out}"}), 2, {"--duration", "1 ... 2160000 frames"}},
            BadInput{"NoOutput", render ({"--duration", "25"}), 2, {"-o FILE"}},
            BadInput{"NoCommand", {}, 2, {"'render'"}},
            BadInput{"UnknownCommand", {"rendre", "--duration", "25", "-o", "{out}"}, 2, {"'rendre'", "'render'"}},
            BadInput{"FrameRateUnknown",
                     render ({"--fps", "31", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'31'", "23.976, 24, 25, 29.97 or 30"}},
            BadInput{"FrameRateNeedsValue",
                     render ({"--duration", "25", "-o", "{out}", "--fps"}),
                     2,
                     {"--fps needs a value"}},
            BadInput{"DropFrameAt30",
                     render ({"--fps", "30", "--drop-frame", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"--drop-frame needs --fps 29.97"}},
            BadInput{"DropFrameAtTheDefault25",
                     render ({"--drop-frame", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"--drop-frame needs --fps 29.97", "25 fps"}},
            BadInput{"Frame29At25",
                     render ({"--start", "05:00:00:29", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'05:00:00:29'", "frames must be 00 ... 24 at 25 fps", "--fps"}},
            BadInput{"Frame24At24",
                     render ({"--fps", "24", "--start", "05:00:00:24", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'05:00:00:24'", "frames must be 00 ... 23 at 24 fps", "00:00:00:00 ... 23:59:59:23"}},
            BadInput{
                "DroppedStartFrame0",
                render ({"--fps", "29.97", "--drop-frame", "--start", "00:01:00:00", "--duration", "25", "-o",
                         "{out}"}),
                2,
                {"'00:01:00:00'", "drop-frame", "minutes 00, 10, 20, 30, 40 and 50", "00:00:00;00 ... 23:59:59;29"}},
            BadInput{
                "DroppedStartFrame1",
                render ({"--drop-frame", "--start", "00:01:00;01", "--fps=29.97", "--duration", "25", "-o", "{out}"}),
                2,
                {"'00:01:00;01'", "drop-frame"}},
            BadInput{"DroppedDuration",
                     render ({"--fps", "29.97", "--drop-frame", "--duration", "00:01:00:00", "-o", "{out}"}),
                     2,
                     {"invalid duration '00:01:00:00'", "drop-frame"}},
            BadInput{"DurationBeyondADayAt30",
                     render ({"--fps", "30", "--duration", "2592001", "-o", "{out}"}),
                     2,
                     {"'2592001'", "1 ... 2592000 frames"}},
            BadInput{"DurationBeyondADayInDropFrame",
                     render ({"--fps", "29.97", "--drop-frame", "--duration", "2589409", "-o", "{out}"}),
                     2,
                     {"'2589409'", "1 ... 2589408 frames"}},
            BadInput{"SemicolonWithoutDropFrame",
                     render ({"--fps", "29.97", "--start", "01:00:00;00", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'01:00:00;00'", "';' marks drop-frame"}},
            BadInput{"UserBitsTooShort",
                     render ({"--user-bits", "1234567", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'1234567'", "eight hexadecimal digits"}},
            BadInput{"UserBitsNotHex",
                     render ({"--user-bits", "12345G78", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'12345G78'", "eight hexadecimal digits"}},
            BadInput{"DateNoSuchDay",
                     render ({"--date", "2023-02-29", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'2023-02-29'", "no such day"}},
            BadInput{"DateNotYYYYMMDD",
                     render ({"--date", "2024-3-15", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'2024-3-15'", "YYYY-MM-DD"}},
            BadInput{"DateBeyondTwoDigitYears",
                     render ({"--date", "2050-01-01", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"'2050-01-01'", "1950-01-01 ... 2049-12-31"}},
            BadInput{"UserBitsAndDate",
                     render ({"--user-bits", "00000001", "--date", "2024-03-15", "--duration", "25", "-o", "{out}"}),
                     2,
                     {"--user-bits and --date"}},
            BadInput{"CheckWithoutFile", {"check"}, 2, {"check needs a file"}},
            BadInput{"CheckTwoFiles", {"check", "a.wav", "b.wav"}, 2, {"'b.wav'", "one file"}},
            BadInput{"CheckChannelZero", {"check", "{out}", "--channel", "0"}, 2, {"'0'", "counted from 1"}},
            BadInput{"CheckUnknownOption", {"check", "--fps", "25", "{out}"}, 2, {"unknown option '--fps'"}},
            BadInput{"CheckMissingFile",
                     {"check", "{folder}/missing.wav"},
                     2,
                     {"cannot check '", "missing.wav'", "No such file or directory"}},
            BadInput{"CheckFolder", {"check", "{folder}"}, 2, {"is a folder"}},
            // A name that starts with '-' follows "--".
            BadInput{"CheckNameLikeAnOption",
                     {"check", "--", "-{folder}/missing.wav"},
                     2,
                     {"cannot check '-", "missing.wav'", "No such file or directory"}},
            BadInput{"CheckChannelTwice",
                     {"check", "--channel=1", "{out}", "--channel", "1"},
                     2,
                     {"--channel is given twice"}},
            BadInput{"ExistingFileWithoutForce",
                     render ({"--duration", "25", "-o", "{out}"}),
                     1,
                     {"ltc.wav' already exists", "--force"},
                     true},
            BadInput{"OutputIsAFolder", render ({"--duration", "25", "--force", "-o", "{folder}"}), 1, {"is a folder"}},
            BadInput{"FolderMissing",
                     render ({"--duration", "25", "-o", "{folder}/missing/ltc.wav"}),
                     1,
                     {"missing/ltc.wav'", "/missing' does not exist"}},
            BadInput{"OptionGivenTwice",
                     render ({"-d", "25", "-o", "{out}", "--duration", "50"}),
                     2,
                     {"--duration is given twice"}},
            BadInput{"SwitchGivenTwice",
                     render ({"-f", "-d", "25", "-o", "{out}", "--force"}),
                     2,
                     {"--force is given twice"}},
            BadInput{"SwitchWithAValue",
                     render ({"--force=yes", "-d", "25", "-o", "{out}"}),
                     2,
                     {"'--force' takes no value"}},
            BadInput{"UnknownShortOptionInABundle",
                     render ({"-fx", "-d", "25", "-o", "{out}"}),
                     2,
                     {"unknown option '-x' in '-fx'"}},
            // After "--" nothing is an option any more.
            BadInput{
                "OptionsEndAtDoubleDash", render ({"-d", "25", "--", "-o", "{out}"}), 2, {"unexpected argument '-o'"}},
            BadInput{"ControlCharactersAreEscaped",
                     render ({"-d", "25", "--bits", "2\x1b[31m4", "-o", "{out}"}),
                     2,
                     {"invalid sample format '2\\x1b[31m4'"}}),
        CaseName{});
} // namespace
