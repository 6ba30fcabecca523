#pragma once

#include "CheckSettings.h"
#include "RenderSettings.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** What the arguments ask for: a render or a check with its settings, the
    help or the version, or nothing because an argument is wrong (error says
    which, and what would be right).
*/
struct CommandLine
{
    enum class Action
    {
        render,
        check,
        showHelp,
        showVersion,
        fail
    };

    Action action = Action::fail;
    RenderSettings settings;
    juce::String error;
    CheckSettings check;
};

/** Reads the arguments that follow the program name, byte for byte as the
    shell passed them: a file name need not be UTF-8.

    Options follow the usual conventions: "--name value", "--name=value",
    "-x value" and "-xvalue"; switches may be bundled ("-fo ltc.wav"); a
    value is taken as it stands even when it starts with '-' ("-o -h" names
    the file "-h"); "--" ends the options. An option given twice is an error.
    --help and --version win wherever they stand as options.
*/
CommandLine parseCommandLine (const std::vector<std::string>& args);

/** The text of --help. */
juce::String helpText();

/** The text of --version. */
juce::String versionText();

namespace ExitCode
{
    inline constexpr int success = 0;
    inline constexpr int cannotWrite = 1;
    inline constexpr int badCommandLine = 2;

    // check: the timecode runs on without a break; it does not; the input cannot be read,
    // or the report cannot be written.
    inline constexpr int continuous = 0;
    inline constexpr int notContinuous = 1;
    inline constexpr int badInput = 2;
    inline constexpr int cannotWriteReport = 2;
} // namespace ExitCode
