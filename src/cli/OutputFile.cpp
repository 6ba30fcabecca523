#include "OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The temporary file the signal handlers remove. A handler may only make
    // async-signal-safe calls, unlink among them, so the path waits in a fixed
    // buffer; it changes only while the signals are blocked, so a handler
    // never sees it half written.
    char pendingPath[4096];
    volatile std::sig_atomic_t hasPendingPath = 0;

    constexpr int cleanupSignals[] = { SIGINT, SIGTERM, SIGHUP };

    void removePendingFileAndReraise (int signalNumber)
    {
        if (hasPendingPath != 0)
            ::unlink (pendingPath);

        // Die of the signal itself, so that the parent sees how we ended.
        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }

    void installSignalHandlers()
    {
        static bool installed = false;

        if (installed)
            return;

        installed = true;

        for (auto signalNumber : cleanupSignals)
        {
            struct sigaction action = {};
            action.sa_handler = removePendingFileAndReraise;
            sigemptyset (&action.sa_mask);

            struct sigaction previous = {};
            ::sigaction (signalNumber, &action, &previous);

            // A signal ignored by whoever started us (nohup) stays ignored.
            if (previous.sa_handler == SIG_IGN)
                ::sigaction (signalNumber, &previous, nullptr);
        }

        // A file-size limit then shows up as a failed write, which removes
        // the temporary file, rather than as a signal that kills us outright.
        ::signal (SIGXFSZ, SIG_IGN);
    }

    /** Holds SIGINT, SIGTERM and SIGHUP back for its lifetime. */
    class BlockedCleanupSignals
    {
    public:
        BlockedCleanupSignals()
        {
            sigset_t blocked;
            sigemptyset (&blocked);

            for (auto signalNumber : cleanupSignals)
                sigaddset (&blocked, signalNumber);

            ::sigprocmask (SIG_BLOCK, &blocked, &previous);
        }

        ~BlockedCleanupSignals() { ::sigprocmask (SIG_SETMASK, &previous, nullptr); }

    private:
        sigset_t previous;

        JUCE_DECLARE_NON_COPYABLE (BlockedCleanupSignals)
    };

    juce::String quoted (const std::string& path)
    {
        return "'" + juce::String (path) + "'";
    }

    juce::String systemError (int error)
    {
        return juce::String (std::strerror (error));
    }

    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');

        if (slash == std::string::npos)
            return ".";

        return slash == 0 ? "/" : path.substr (0, slash);
    }

    std::string fileNameOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    /** Renames without ever replacing an existing file. */
    bool renameWithoutReplacing (const std::string& from, const std::string& to)
    {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
        if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;

        if (errno != EINVAL && errno != ENOSYS)
            return false;
#endif
        // A hard link fails when the name is taken, atomically.
        if (::link (from.c_str(), to.c_str()) == 0)
        {
            ::unlink (from.c_str());
            return true;
        }

        if (errno == EEXIST)
            return false;

        // A file system without hard links: check, then rename.
        struct stat st;

        if (::lstat (to.c_str(), &st) == 0)
        {
            errno = EEXIST;
            return false;
        }

        return ::rename (from.c_str(), to.c_str()) == 0;
    }

    void syncFolder (const std::string& folder)
    {
        const auto dir = ::open (folder.c_str(), O_RDONLY | O_CLOEXEC);

        if (dir >= 0)
        {
            ::fsync (dir);
            ::close (dir);
        }
    }
}

OutputFile::~OutputFile()
{
    discard();
}

juce::String OutputFile::describe() const
{
    return toStandardOutput ? juce::String ("standard output") : quoted (targetPath);
}

juce::Result OutputFile::open (const std::string& path, bool replaceExisting)
{
    jassert (fd < 0);

    if (path == "-")
    {
        toStandardOutput = true;

        if (::isatty (STDOUT_FILENO) != 0)
            return juce::Result::fail ("standard output is a terminal; redirect it to a file or a pipe, "
                                       "or name a file with -o FILE");

        fd = STDOUT_FILENO;
        return juce::Result::ok();
    }

    targetPath = path;
    replace = replaceExisting;

    struct stat st;

    if (! path.empty() && path.back() == '/')
        return juce::Result::fail (quoted (path) + " names a folder; give a file name");

    if (::stat (path.c_str(), &st) == 0)
    {
        if (S_ISDIR (st.st_mode))
            return juce::Result::fail (quoted (path) + " is a folder; give a file name");

        if (! S_ISREG (st.st_mode))
            return juce::Result::fail (quoted (path)
                                       + " is not a regular file; to write to a pipe or a device, "
                                         "use -o - and redirect standard output");

        if (! replaceExisting)
            return juce::Result::fail (quoted (path) + " already exists; add --force to replace it");
    }
    else if (errno != ENOENT)
    {
        return juce::Result::fail ("cannot write " + quoted (path) + ": " + systemError (errno));
    }

    installSignalHandlers();

    const auto folder = folderOf (path);
    const auto prefix = (folder == "/" ? "" : folder) + "/." + fileNameOf (path) + ".";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate =
            prefix
            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8).toStdString()
            + ".part";

        if (candidate.size() >= sizeof (pendingPath))
            return juce::Result::fail ("cannot write " + quoted (path) + ": the path is too long");

        BlockedCleanupSignals blocked;
        fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0)
        {
            std::memcpy (pendingPath, candidate.c_str(), candidate.size() + 1);
            hasPendingPath = 1;
            temporaryPath = candidate;
            return juce::Result::ok();
        }

        if (errno == EEXIST)
            continue;

        if (errno == ENOENT)
            return juce::Result::fail ("cannot write " + quoted (path) + ": the folder " + quoted (folder)
                                       + " does not exist");

        return juce::Result::fail ("cannot write " + quoted (path) + ": cannot create a file in the folder "
                                   + quoted (folder) + ": " + systemError (errno));
    }

    return juce::Result::fail ("cannot write " + quoted (path) + ": no free temporary file name in " + quoted (folder));
}

juce::Result OutputFile::write (const void* data, size_t numBytes)
{
    auto* p = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, p, std::min<size_t> (numBytes, size_t { 1 } << 30));

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return juce::Result::fail ("cannot write " + describe() + ": " + systemError (errno));
        }

        p += written;
        numBytes -= static_cast<size_t> (written);
    }

    return juce::Result::ok();
}

juce::Result OutputFile::commit()
{
    if (toStandardOutput)
        return juce::Result::ok();

    jassert (fd >= 0);

    // The data reaches the disk before the name does: after a power cut the
    // name holds the old file or the whole new one.
    if (::fsync (fd) != 0 || ::close (std::exchange (fd, -1)) != 0)
        return juce::Result::fail ("cannot write " + describe() + ": " + systemError (errno));

    {
        BlockedCleanupSignals blocked;

        const auto renamed = replace ? ::rename (temporaryPath.c_str(), targetPath.c_str()) == 0
                                     : renameWithoutReplacing (temporaryPath, targetPath);

        if (! renamed)
        {
            if (errno == EEXIST)
                return juce::Result::fail (describe()
                                           + " appeared while rendering and was left alone; "
                                             "add --force to replace it");

            return juce::Result::fail ("cannot write " + describe() + ": " + systemError (errno));
        }

        hasPendingPath = 0;
        temporaryPath.clear();
    }

    syncFolder (folderOf (targetPath));
    return juce::Result::ok();
}

void OutputFile::discard() noexcept
{
    if (toStandardOutput)
        return;

    if (fd >= 0)
        ::close (std::exchange (fd, -1));

    if (! temporaryPath.empty())
    {
        BlockedCleanupSignals blocked;
        ::unlink (temporaryPath.c_str());
        hasPendingPath = 0;
        temporaryPath.clear();
    }
}
