#pragma once

#include "support/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>
#include <vector>

/** How a process ended and what it printed. */
struct ProcessOutcome
{
    int exitCode = -1;     // -1 when it was killed by a signal
    int killedBy = 0;      // the signal that ended it, or 0
    std::string errorText; // everything it wrote to standard error
};

/** Runs a program with standard output going to a file (or /dev/null) and
    standard error collected, signals at their defaults and none blocked,
    whatever the test runner has set.
*/
class ToolProcess
{
public:
    ToolProcess (const std::vector<std::string>& argv, const juce::File& standardOutput = {});
    ~ToolProcess();

    /** Waits for the end. */
    ProcessOutcome wait();

    void sendSignal (int signalNumber);

    bool started() const noexcept { return pid > 0; }

private:
    pid_t pid = -1;
    juce::File errorFile;

    JUCE_DECLARE_NON_COPYABLE (ToolProcess)
};

/** The tovi-ltc binary under test. */
std::string toolPath();

/** Runs tovi-ltc with these arguments and waits for it. */
ProcessOutcome runTool (const std::vector<std::string>& args, const juce::File& standardOutput = {});

