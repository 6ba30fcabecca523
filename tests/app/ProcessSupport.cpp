/*
 * Starts, watches and ends the helper programs the tests need, and builds the JACK and X servers
 * on top of that. SpawnedProcess forks and execs one program; waitForExit polls it through
 * waitUntil and keeps the exit code once the program is reaped, and terminate relies on that
 * record. startJackServer wants a JackTurn already held and asks the server with runCommand until
 * it answers, while XvfbServer learns over a pipe whether its server came up. ApplicationHome
 * changes the environment of the test process itself, so it must exist before the programs that
 * should inherit it are spawned.
 */
#include "ProcessSupport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // execve does no PATH search, so it is done here: the first executable regular file in PATH
    // order wins. A name with a slash is taken as it stands, and so is one that is not found.
    std::string findInPath (const std::string& name)
    {
        if (name.find ('/') != std::string::npos)
            return name;

        const auto path = juce::StringArray::fromTokens (
            juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});

        for (const auto& dir : path)
        {
            const auto candidate = juce::File (dir).getChildFile (juce::String (name));

            if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate.getFullPathName().toStdString();
        }

        return name;
    }

    // Follows the shell's convention: exit (3) gives 3, death by SIGKILL (9) gives 137. Any other
    // status gives nothing, which the callers record as -1.
    std::optional<int> decodeStatus (int status)
    {
        if (WIFEXITED (status))
            return WEXITSTATUS (status);

        if (WIFSIGNALED (status))
            return 128 + WTERMSIG (status);

        return std::nullopt;
    }
} // namespace

//==============================================================================
SpawnedProcess::SpawnedProcess (const std::vector<std::string>& argv, const juce::File& outputFile, int keepOpen)
{
    // Everything the child needs is prepared here: between fork and exec a
    // multi-threaded parent's child may only make async-signal-safe calls.
    const auto program = findInPath (argv.at (0));
    const auto outputPath =
        outputFile == juce::File() ? std::string ("/dev/null") : outputFile.getFullPathName().toStdString();
    // These pointers lead into argv and program, which live until the exec, so nothing is copied.
    std::vector<char*> args;

    for (auto& a : argv)
        args.push_back (const_cast<char*> (a.c_str()));

    args.push_back (nullptr);
    args[0] = const_cast<char*> (program.c_str());

    const auto parent = ::getpid();
    pid = ::fork();

    if (pid == 0)
    {
        ::setpgid (0, 0);
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        // If the parent died before the prctl call, its death signal would never come; a changed
        // parent id shows that.
        if (::getppid() != parent)
            ::_exit (127);

        // The signal mask survives exec: a SIGTERM blocked in the test would stay blocked in the
        // program and terminate would have to wait for SIGKILL.
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);

        struct sigaction defaultAction
        {
        };
        defaultAction.sa_handler = SIG_DFL;

        // Ignored signals stay ignored across exec too, so they are set back to their default
        // action.
        for (auto s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD})
            ::sigaction (s, &defaultAction, nullptr);

        const auto in = ::open ("/dev/null", O_RDONLY);
        // Standard output and error share this one open file and its offset, so neither overwrites
        // the other's text.
        const auto out = ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (in < 0 || out < 0)
            ::_exit (127);

        ::dup2 (in, STDIN_FILENO);
        ::dup2 (out, STDOUT_FILENO);
        ::dup2 (out, STDERR_FILENO);

        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd)
            if (fd != keepOpen)
                ::close (fd);

        ::execve (args[0], args.data(), environ);
        ::_exit (127);
    }
}

SpawnedProcess::~SpawnedProcess() { terminate(); }

std::optional<int> SpawnedProcess::waitForExit (double timeoutSeconds)
{
    // A reaped process cannot be waited for again, so the first result is kept and handed out from
    // then on.
    if (pid <= 0 || exitCode.has_value())
        return exitCode;

    waitUntil (
        [this]
        {
            int status = 0;
            const auto result = ::waitpid (pid, &status, WNOHANG);

            // A result of 0 means it still runs. An error other than EINTR is final and counts as
            // exit code -1, which ends the polling.
            if (result == pid)
                exitCode = decodeStatus (status).value_or (-1);
            else if (result < 0 && errno != EINTR)
                exitCode = -1;

            return exitCode.has_value();
        },
        timeoutSeconds);

    return exitCode;
}

void SpawnedProcess::terminate()
{
    // Covers a failed fork and a second call. Without it, a pid of -1 would be negated to 1 and
    // the signal would go to process 1.
    if (pid <= 0)
        return;

    if (!exitCode.has_value())
    {
        ::kill (-pid, SIGTERM);

        if (!waitForExit (5.0).has_value())
        {
            ::kill (-pid, SIGKILL);
            int status = 0;

            // SIGKILL cannot be caught, so this wait blocks without a timeout; it is repeated when
            // a signal interrupts it.
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
            {
            }

            exitCode = decodeStatus (status).value_or (-1);
        }
    }

    pid = -1;
}

void SpawnedProcess::sendSignal (int signalNumber)
{
    // Once the process is reaped its id may belong to another program, so no signal is sent then.
    if (pid > 0 && !exitCode.has_value())
        ::kill (pid, signalNumber);
}

//==============================================================================
CommandResult runCommand (const std::vector<std::string>& argv, double timeoutSeconds)
{
    const juce::TemporaryFile output;
    CommandResult result;

    {
        // The inner scope ends the process before its output is read, so a program that ran out of
        // time is dead by then, and exitCode stays empty.
        SpawnedProcess process (argv, output.getFile());
        result.exitCode = process.waitForExit (timeoutSeconds);
    }

    result.output = output.getFile().loadFileAsString().toStdString();
    return result;
}

bool waitUntil (const std::function<bool()>& condition, double timeoutSeconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

    for (;;)
    {
        // Checked before the clock, so a timeout of 0 still gives one look; startJackServer uses
        // waitForExit (0.0) that way.
        if (condition())
            return true;

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (20);
    }
}

//==============================================================================
JackTurn::JackTurn (double timeoutSeconds)
{
    const auto uid = std::to_string (::getuid());
    const auto shm = juce::File ("/dev/shm");
    const auto folder =
        shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto path = folder.getChildFile ("tovi-jack-turn-" + uid + ".lock").getFullPathName();

    // The lock belongs to the open file, so a copy inherited by a spawned program would hold the
    // turn after this object closes its own. O_CLOEXEC prevents that.
    descriptor = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return;

    // Asks without blocking, since a blocking flock could not keep to the timeout.
    held = waitUntil ([this] { return ::flock (descriptor, LOCK_EX | LOCK_NB) == 0; }, timeoutSeconds);
}

JackTurn::~JackTurn()
{
    // Closing the descriptor gives up the lock. The file itself stays for the next run to lock.
    if (descriptor >= 0)
        ::close (descriptor);
}

//==============================================================================
std::unique_ptr<SpawnedProcess> startJackServer (const JackTurn& turn, const std::string& serverName,
                                                 const juce::File& logFile, double timeoutSeconds, int sampleRate)
{
    if (!turn.taken())
        return {};

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    const auto timeIsUp = [deadline] { return juce::Time::getMillisecondCounterHiRes() > deadline; };

    // jack_wait --check ends with 0 whether or not the server runs; --wait does not.
    const std::vector<std::string> askServer{
        "env", "JACK_NO_START_SERVER=1", "jack_wait", "--server", serverName, "--wait", "--timeout", "1"};

    for (;;)
    {
        // A generous client timeout: on a busy machine a server that runs
        // without realtime scheduling may take long to answer a new client.
        auto server = std::make_unique<SpawnedProcess> (
            std::vector<std::string>{"jackd", "-n", serverName, "--no-realtime", "--sync", "-t", "10000", "-d", "dummy",
                                     "-r", std::to_string (sampleRate), "-p", "256"},
            logFile);

        while (!server->waitForExit (0.0).has_value())
        {
            if (runCommand (askServer, 10.0).exitCode == 0)
                return server;

            // Returning drops the unique_ptr, which terminates the server that did not answer in
            // time.
            if (timeIsUp())
                return {};

            juce::Thread::sleep (100);
        }

        // The server ended by itself. Only a lack of free places is worth another try; the log is
        // truncated at each start, so the text is from this attempt.
        if (!logFile.loadFileAsString().contains ("Too many servers already active") || timeIsUp())
            return {};

        juce::Thread::sleep (2000);
    }
}

//==============================================================================
XvfbServer::XvfbServer (int width, int height)
{
    // Display numbers from 100 up: with DISPLAY unset, JUCE and Xlib try :0,
    // and a test that runs without a display must not find this server there.
    juce::Random random;

    for (int attempt = 0; attempt < 30 && display.empty(); ++attempt)
    {
        // Gives 100 to 5099.
        const auto number = std::to_string (100 + random.nextInt (5000));
        int fds[2];

        if (::pipe (fds) != 0)
            return;

        const auto readEnd = fds[0];
        const auto writeEnd = fds[1];
        ::fcntl (readEnd, F_SETFD, FD_CLOEXEC);

        // With -displayfd the server writes its display number to the pipe
        // once it accepts connections; it ends at once when the number is taken.
        server = std::make_unique<SpawnedProcess> (
            std::vector<std::string>{"Xvfb", ":" + number, "-displayfd", std::to_string (writeEnd), "-screen", "0",
                                     std::to_string (width) + "x" + std::to_string (height) + "x24", "-nolisten", "tcp",
                                     "-noreset"},
            juce::File(), writeEnd);
        ::close (writeEnd);

        std::string reported;
        pollfd reader{readEnd, POLLIN, 0};

        // The parent has closed its write end, so a server that exits makes read return 0 instead
        // of leaving this loop to wait. Each byte may take up to 20 seconds.
        while (::poll (&reader, 1, 20000) > 0)
        {
            char c = 0;

            if (::read (readEnd, &c, 1) != 1 || c == '\n')
                break;

            reported += c;
        }

        ::close (readEnd);

        // Nothing, or another number, means this attempt failed: the server is ended and another
        // number is tried.
        if (reported == number)
            display = ":" + number;
        else
            server.reset();
    }
}

//==============================================================================
ApplicationHome::ApplicationHome (const juce::String& prefix) : scratch (prefix)
{
    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

juce::File ApplicationHome::settingsFolder() const
{
    return folder.getChildFile (".config").getChildFile ("Tovi LTC Generator");
}

juce::File ApplicationHome::settingsFile() const
{
    return settingsFolder().getChildFile ("Tovi LTC Generator.settings");
}

bool ApplicationHome::writeJackSettings() const
{
    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    return file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
)");
}

juce::String ApplicationHome::log (const char* name) const
{
    return folder.getChildFile (name).loadFileAsString();
}
