#pragma once

#include "RenderSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What the arguments ask for: a render with its settings, the help or the
    version, or nothing because an argument is wrong (error says which, and
    what would be right).
*/
struct CommandLine
{
    enum class Action
    {
        render,
        showHelp,
        showVersion,
        fail
    };

    Action action = Action::fail;
    RenderSettings settings;
    juce::String error;
};

/** Reads the arguments that follow the program name. */
CommandLine parseCommandLine (const std::vector<juce::String>& args);

/** The text of --help. */
juce::String helpText();

/** The text of --version. */
juce::String versionText();

namespace ExitCode
{
    inline constexpr int success = 0;
    inline constexpr int cannotWrite = 1;
    inline constexpr int badCommandLine = 2;
}
