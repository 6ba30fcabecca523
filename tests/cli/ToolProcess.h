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
    bool timedOut = false; // it ran past its time and was killed
    std::string errorText; // everything it wrote to standard error
};

/** Runs a program with standard output going to a file (or /dev/null, or a
    descriptor of the test's) and standard error collected, signals at their
    defaults and none blocked, whatever the test runner has set.
*/
class ToolProcess
{
public:
    struct Options
    {
        juce::File standardOutput;            // /dev/null when not given
        int standardOutputDescriptor = -1;    // used instead of the file when given
        std::vector<std::string> environment; // NAME=value, added to the test's own
    };

    ToolProcess (const std::vector<std::string>& argv, const Options& options);
    explicit ToolProcess (const std::vector<std::string>& argv, const juce::File& standardOutput = {});
    ~ToolProcess();

    /** Waits for the end; a program still running after timeoutSeconds is
        killed and its outcome says so, so that a hang fails the test quickly.
    */
    ProcessOutcome wait (double timeoutSeconds = 120.0);

    /** Waits until the program has stopped itself (SIGSTOP); false when it
        ended or timeoutSeconds passed first.
    */
    bool waitUntilStopped (double timeoutSeconds = 60.0);

    void sendSignal (int signalNumber);

    bool started() const noexcept { return pid > 0; }

private:
    ProcessOutcome outcomeOf (int status);

    pid_t pid = -1;
    ProcessOutcome ended; // kept when waitUntilStopped() saw the end
    juce::File errorFile;

    JUCE_DECLARE_NON_COPYABLE (ToolProcess)
};

/** The tovi-ltc binary under test. */
std::string toolPath();

/** Runs tovi-ltc with these arguments and waits for it. */
ProcessOutcome runTool (const std::vector<std::string>& args, const juce::File& standardOutput = {});

/** The environment that preloads the test library which makes tovi-ltc's
    calls on its temporary file fail (TOVI_FAIL, see FailingCalls.cpp).
*/
std::vector<std::string> failingCallsEnvironment (const std::string& fault, int error = 0);

bool runsAsRoot();

/** A user id that owns nothing here: nobody. */
inline constexpr uid_t otherUser = 65534;

/** argv, run as the given user (and group) without supplementary groups. */
std::vector<std::string> asUser (uid_t user, const std::vector<std::string>& argv);
