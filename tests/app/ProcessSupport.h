#pragma once

#include "support/ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

/** A program the test starts and owns. It runs in a process group of its own,
    with standard input from /dev/null and standard output and error into a
    file, and is killed when the test process dies, so that nothing outlives a
    test that fails or is killed.
*/
class SpawnedProcess
{
public:
    /** Starts argv[0], looked up in PATH. The descriptor keepOpen, when given,
        stays open in the child under the same number.
    */
    explicit SpawnedProcess (const std::vector<std::string>& argv, const juce::File& outputFile = {},
                             int keepOpen = -1);

    /** Ends the whole process group: SIGTERM, then SIGKILL after five seconds. */
    ~SpawnedProcess();

    bool started() const noexcept { return pid > 0; }

    /** The program's process id, for looking at it in /proc. */
    pid_t processId() const noexcept { return pid; }

    /** The exit code (128 + n when killed by signal n), or nothing when it
        still runs after timeoutSeconds.
    */
    std::optional<int> waitForExit (double timeoutSeconds);

    void terminate();

    /** Sends a signal to the program alone. */
    void sendSignal (int signalNumber);

private:
    pid_t pid = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProcess)
};

struct CommandResult
{
    std::optional<int> exitCode; // nothing when it had to be killed
    std::string output;          // standard output and error together
};

/** Runs a program to its end, killing it after timeoutSeconds. */
CommandResult runCommand (const std::vector<std::string>& argv, double timeoutSeconds = 10.0);

/** Checks condition every 20 ms until it holds; false when timeoutSeconds pass first. */
bool waitUntil (const std::function<bool()>& condition, double timeoutSeconds);

/** A turn at starting JACK servers and clients, shared with every other test
    run on the machine under the same user (the lock file of
    tests/hosts/jack/turn.sh). JACK names a client's sockets after the client
    and the user alone, not after the server, so two clients of one name on
    two servers at once take each other's sockets. Hold it until the server
    and all its clients have ended.
*/
class JackTurn
{
public:
    /** Waits up to timeoutSeconds for the turn. */
    explicit JackTurn (double timeoutSeconds = 300.0);
    ~JackTurn();

    bool taken() const noexcept { return held; }

private:
    int descriptor = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (JackTurn)
};

/** Starts a JACK server of this name on the dummy driver (48 kHz unless
    told another rate, blocks of 256, in sync mode, without real-time scheduling, a client timeout of ten
    seconds), its output going to
    logFile, and waits until it answers. JACK allows only a few servers on a
    machine at once; while other tests hold them all, it waits for a free
    place, up to timeoutSeconds. Nothing when the server did not come up, or
    when the caller does not hold the turn, which it must keep until the
    server and its clients have ended.
*/
std::unique_ptr<SpawnedProcess> startJackServer (const JackTurn& turn, const std::string& serverName,
                                                 const juce::File& logFile, double timeoutSeconds = 120.0,
                                                 int sampleRate = 48000);

/** An X server of the test's own, on a free display number of 100 or more,
    so that tests running side by side never meet.
*/
class XvfbServer
{
public:
    XvfbServer (int width = 1280, int height = 1024);

    bool started() const noexcept { return !display.empty(); }

    /** For example ":3"; empty when the server did not start. */
    const std::string& displayName() const noexcept { return display; }

private:
    std::unique_ptr<SpawnedProcess> server;
    std::string display;
};

/** A home folder of the test's own for the application, removed with
    everything in it: HOME and XDG_CONFIG_HOME point into it from the start.
*/
struct ApplicationHome
{
    explicit ApplicationHome (const juce::String& prefix);

    /** Where the application keeps its settings and states. */
    juce::File settingsFolder() const;
    juce::File settingsFile() const;

    /** Writes settings that open JACK's "system" device, which JUCE would
        otherwise pass over for ALSA; false when they cannot be written.
    */
    bool writeJackSettings() const;

    /** The text of a file in the folder, such as a log a program wrote there. */
    juce::String log (const char* name) const;

    ScratchFolder scratch;
    const juce::File folder = scratch.folder;
};
