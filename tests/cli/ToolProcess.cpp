#include "ToolProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ToolProcess::ToolProcess (const std::vector<std::string>& argv, const juce::File& standardOutput)
    : errorFile (juce::File::createTempFile ("stderr"))
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&files, STDOUT_FILENO,
                                      standardOutput == juce::File() ? "/dev/null"
                                                                     : standardOutput.getFullPathName().toRawUTF8(),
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

    for (auto s : { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ })
        sigaddset (&defaults, s);

    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;

    for (auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));

    args.push_back (nullptr);

    if (posix_spawn (&pid, args[0], &files, &attributes, args.data(), environ) != 0)
        pid = -1;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&files);
}

ToolProcess::~ToolProcess()
{
    if (pid > 0)
    {
        ::kill (pid, SIGKILL);
        wait();
    }

    errorFile.deleteFile();
}

ProcessOutcome ToolProcess::wait()
{
    ProcessOutcome outcome;

    if (pid <= 0)
        return outcome;

    int status = 0;

    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    pid = -1;

    if (WIFEXITED (status))
        outcome.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        outcome.killedBy = WTERMSIG (status);

    outcome.errorText = errorFile.loadFileAsString().toStdString();
    return outcome;
}

void ToolProcess::sendSignal (int signalNumber)
{
    if (pid > 0)
        ::kill (pid, signalNumber);
}

std::string toolPath()
{
    return TOVI_LTC_PATH;
}

ProcessOutcome runTool (const std::vector<std::string>& args, const juce::File& standardOutput)
{
    std::vector<std::string> argv { toolPath() };
    argv.insert (argv.end(), args.begin(), args.end());
    return ToolProcess (argv, standardOutput).wait();
}
