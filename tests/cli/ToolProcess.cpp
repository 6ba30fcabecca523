/*
 * Starts a program with posix_spawn, its standard error going to a temporary file, then polls
 * waitpid until the program stops, ends or runs out of time. The constructor prepares descriptors,
 * signal state, arguments and environment before the spawn; the waiting methods hand a final
 * status to outcomeOf(), which reads the error file. The methods share pid, which is positive only
 * while there is a child left to wait for, and signals are sent on that condition alone. The free
 * functions build the command lines and environments that tests pass in.
 */
#include "ToolProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ToolProcess::ToolProcess (const std::vector<std::string>& argv, const juce::File& standardOutput)
    : ToolProcess (argv, Options{standardOutput, -1, {}})
{
}

ToolProcess::ToolProcess (const std::vector<std::string>& argv, const Options& options)
    : errorFile (juce::File::createTempFile ("stderr"))
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // dup2 clears close-on-exec on the copy, so a pipe end opened with O_CLOEXEC still reaches the
    // program as its standard output.
    if (options.standardOutputDescriptor >= 0)
        posix_spawn_file_actions_adddup2 (&files, options.standardOutputDescriptor, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (
            &files, STDOUT_FILENO,
            options.standardOutput == juce::File() ? "/dev/null" : options.standardOutput.getFullPathName().toRawUTF8(),
            O_WRONLY | O_CREAT | O_TRUNC, 0644);

    posix_spawn_file_actions_addopen (&files, STDERR_FILENO, errorFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // A runner started in the background may hand down ignored or blocked
    // signals; the tool must see them as a user's shell would give them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults, none;
    sigemptyset (&defaults);
    sigemptyset (&none);

    // The actions of SIGKILL and SIGSTOP cannot be changed, so they stay out of the set.
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            sigaddset (&defaults, s);

    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &none);
    // Without these flags posix_spawn ignores both signal sets.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;

    for (auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));

    args.push_back (nullptr);

    std::vector<std::string> environment (options.environment);

    for (auto** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back (*variable); // the first of a name wins

    std::vector<char*> envp;

    // Taken only once the vector is complete: a later emplace_back could move the strings and
    // leave these pointers dangling.
    for (auto& variable : environment)
        envp.push_back (variable.data());

    envp.push_back (nullptr);

    // No PATH search is made, so argv must begin with the path of the program. After a failure
    // started() is false and wait() returns the default outcome, exit code -1.
    if (posix_spawn (&pid, args[0], &files, &attributes, args.data(), envp.data()) != 0)
        pid = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&files);
}

ToolProcess::~ToolProcess()
{
    // Waiting after the kill reaps the child, so no zombie stays behind when a test returns early.
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        wait();
    }

    errorFile.deleteFile();
}

ProcessOutcome ToolProcess::outcomeOf (int status)
{
    ProcessOutcome outcome;
    // The child is reaped and the system may reuse its number, so nothing may signal it from here
    // on.
    pid = -1;

    if (WIFEXITED (status))
        outcome.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        outcome.killedBy = WTERMSIG (status);

    outcome.errorText = errorFile.loadFileAsString().toStdString();
    return outcome;
}

ProcessOutcome ToolProcess::wait (double timeoutSeconds)
{
    if (pid <= 0)
        return ended;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    int status = 0;

    // Pauses of 1, 2, 4, 8, 16, 32 and then 50 ms: a short run is noticed quickly, a long one
    // costs few polls.
    for (int pause = 1;; pause = std::min (pause * 2, 50))
    {
        // Without WUNTRACED a stopped program counts as running, so one that is never continued
        // lasts until the deadline.
        const auto result = ::waitpid (pid, &status, WNOHANG);

        if (result == pid)
            return outcomeOf (status);

        if (result < 0 && errno != EINTR)
            return {};

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            ::kill (pid, SIGKILL);

            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }

            auto outcome = outcomeOf (status);
            // Set even if the program ended by itself just before the kill; its own exit code is
            // then kept beside it.
            outcome.timedOut = true;
            return outcome;
        }

        juce::Thread::sleep (pause);
    }
}

bool ToolProcess::waitUntilStopped (double timeoutSeconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

    while (pid > 0 && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        int status = 0;
        // WUNTRACED reports a stop as well as an end. After a stop pid stays set, so the program
        // can be continued and waited for.
        const auto result = ::waitpid (pid, &status, WNOHANG | WUNTRACED);

        if (result == pid)
        {
            if (WIFSTOPPED (status))
                return true;

            // This call has used up the status, so wait() could not get it from the system again.
            ended = outcomeOf (status);
            return false;
        }

        juce::Thread::sleep (1);
    }

    return false;
}

void ToolProcess::sendSignal (int signalNumber)
{
    // kill() with -1 would signal every process the user may signal.
    if (pid > 0)
        ::kill (pid, signalNumber);
}

std::string toolPath() { return TOVI_LTC_PATH; }

ProcessOutcome runTool (const std::vector<std::string>& args, const juce::File& standardOutput)
{
    std::vector<std::string> argv{toolPath()};
    argv.insert (argv.end(), args.begin(), args.end());
    return ToolProcess (argv, standardOutput).wait();
}

std::vector<std::string> failingCallsEnvironment (const std::string& fault, int error)
{
    // In a sanitizer build the sanitizer's runtime must come first.
    const std::string runtime (TOVI_SANITIZER_RUNTIME);
    std::vector<std::string> environment{
        "LD_PRELOAD=" + (runtime.empty() ? "" : runtime + ":") + TOVI_FAILING_CALLS_PATH,
        "TOVI_FAIL=" + fault,
    };

    // With 0 the variable is left out rather than set to 0.
    if (error != 0)
        environment.push_back ("TOVI_FAIL_ERRNO=" + std::to_string (error));

    return environment;
}

bool runsAsRoot() { return ::geteuid() == 0; }

std::vector<std::string> asUser (uid_t user, const std::vector<std::string>& argv)
{
    const auto id = std::to_string (user);
    // The "--" ends setpriv's own options, so those in argv reach the program.
    std::vector<std::string> result{"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    result.insert (result.end(), argv.begin(), argv.end());
    return result;
}
