#include "OutputFile.h"

#include "PrintableText.h"

#include "files/AtomicFileWrite.h"

#include <array>
#include <cerrno>
#include <climits>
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
    char pendingPath[PATH_MAX];
    volatile std::sig_atomic_t hasPendingPath = 0;

    /** Every signal whose default action ends the program, and that a program
        may catch. SIGXFSZ is left out: it is ignored, so that a file-size limit
        shows up as a failed write, which removes the file anyway.
    */
    sigset_t cleanupSignals()
    {
        sigset_t set;
        sigemptyset (&set);

        for (int s = 1; s < NSIG; ++s)
        {
            switch (s)
            {
                case SIGKILL:
                case SIGSTOP: // cannot be caught
                case SIGCHLD:
                case SIGCONT:
                case SIGURG:
                case SIGWINCH: // ignored by default
                case SIGTSTP:
                case SIGTTIN:
                case SIGTTOU: // stop the program, which may go on later
                case SIGXFSZ:
                    break;

                default:
                    sigaddset (&set, s);
                    break;
            }
        }

        return set;
    }

    void removePendingFileAndResend (int signalNumber)
    {
        const auto savedErrno = errno;

        if (hasPendingPath != 0)
            ::unlink (pendingPath);

        // Die of the signal itself, so that the parent sees how we ended: it is
        // blocked while this handler runs and arrives, with the default action,
        // as soon as the handler returns.
        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
        errno = savedErrno;
    }

    void installSignalHandlers()
    {
        static bool installed = false;

        if (installed)
            return;

        installed = true;
        const auto signals = cleanupSignals();

        for (int s = 1; s < NSIG; ++s)
        {
            if (sigismember (&signals, s) != 1)
                continue;

            // A signal that is ignored (nohup) or already handled (by a
            // sanitizer) is left as it is. Some numbers are the C library's
            // own and refuse a handler; they never reach us.
            struct sigaction previous = {};

            if (::sigaction (s, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
                (previous.sa_flags & SA_SIGINFO) != 0)
                continue;

            struct sigaction action = {};
            action.sa_handler = removePendingFileAndResend;
            action.sa_mask = signals; // one handler at a time
            ::sigaction (s, &action, nullptr);
        }

        ::signal (SIGXFSZ, SIG_IGN);
    }

    /** Holds the cleanup signals back for its lifetime. */
    class BlockedCleanupSignals
    {
    public:
        BlockedCleanupSignals()
        {
            const auto blocked = cleanupSignals();
            ::sigprocmask (SIG_BLOCK, &blocked, &previous);
        }

        ~BlockedCleanupSignals() { ::sigprocmask (SIG_SETMASK, &previous, nullptr); }

    private:
        sigset_t previous;

        JUCE_DECLARE_NON_COPYABLE (BlockedCleanupSignals)
    };

    juce::String systemError (int error) { return juce::String (std::strerror (error)); }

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

    /** The file a chain of symbolic links ends at, which need not exist. */
    juce::Result followLinks (const std::string& path, std::string& result)
    {
        auto current = path;

        for (int hops = 0; hops < 40; ++hops)
        {
            struct stat st;

            if (::lstat (current.c_str(), &st) != 0)
            {
                if (errno != ENOENT)
                    return juce::Result::fail ("cannot write " + quotedText (path) + ": " + quotedText (current) +
                                               ": " + systemError (errno));

                result = current;
                return juce::Result::ok();
            }

            if (!S_ISLNK (st.st_mode))
            {
                result = current;
                return juce::Result::ok();
            }

            // As the system does for > (protected symlinks): a link that another
            // user left in a sticky, world-writable folder such as /tmp is not
            // followed, so that nobody can aim someone else's --force elsewhere.
            struct stat linkFolder;

            if (::stat (folderOf (current).c_str(), &linkFolder) == 0 && (linkFolder.st_mode & S_ISVTX) != 0 &&
                (linkFolder.st_mode & S_IWOTH) != 0 && st.st_uid != ::geteuid() && st.st_uid != linkFolder.st_uid)
                return juce::Result::fail ("cannot write " + quotedText (path) + ": the symbolic link " +
                                           quotedText (current) +
                                           " belongs to another user and lies in the shared folder " +
                                           quotedText (folderOf (current)) + ", so it is not followed");

            std::array<char, PATH_MAX> buffer;
            const auto length = ::readlink (current.c_str(), buffer.data(), buffer.size());

            if (length < 0 || static_cast<size_t> (length) >= buffer.size())
                return juce::Result::fail ("cannot write " + quotedText (path) + ": cannot read the symbolic link " +
                                           quotedText (current) +
                                           (length < 0 ? ": " + systemError (errno) : juce::String()));

            const std::string target (buffer.data(), static_cast<size_t> (length));
            const auto folder = folderOf (current);

            if ((!target.empty() && target.front() == '/') || folder == ".")
                current = target;
            else
                current = (folder == "/" ? "" : folder) + "/" + target;
        }

        return juce::Result::fail ("cannot write " + quotedText (path) + ": " + systemError (ELOOP));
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
} // namespace

OutputFile::~OutputFile() { discard(); }

juce::String OutputFile::describe() const
{
    return toStandardOutput ? juce::String ("standard output") : quotedText (userPath);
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

    userPath = targetPath = path;
    replace = replaceExisting;

    if (!path.empty() && path.back() == '/')
        return juce::Result::fail (describe() + " names a folder; give a file name");

    // The name itself first, without following a link: a link is written
    // through, as > would, but never by accident.
    struct stat st;
    bool exists = ::lstat (path.c_str(), &st) == 0;

    if (!exists && errno != ENOENT)
        return juce::Result::fail ("cannot write " + describe() + ": " + systemError (errno));

    juce::String linkNote;

    if (exists && S_ISLNK (st.st_mode))
    {
        if (const auto followed = followLinks (path, targetPath); followed.failed())
            return followed;

        linkNote = " (a symbolic link to " + quotedText (targetPath) + ")";
        exists = ::lstat (targetPath.c_str(), &st) == 0;

        if (!exists && !replaceExisting)
            return juce::Result::fail (describe() + " is a symbolic link to " + quotedText (targetPath) +
                                       ", which does not exist; add --force to write the file it points to");
    }

    if (exists)
    {
        if (S_ISDIR (st.st_mode))
            return juce::Result::fail (describe() + linkNote + " is a folder; give a file name");

        if (!S_ISREG (st.st_mode))
            return juce::Result::fail (describe() + linkNote +
                                       " is not a regular file; to write to a pipe or a device, "
                                       "use -o - and redirect standard output");

        if (!replaceExisting)
            return juce::Result::fail (describe() + linkNote + " already exists; add --force to replace " +
                                       (linkNote.isEmpty() ? "it" : "the file it points to"));

        if (const auto replaceable = checkReplaceable (st, folderOf (targetPath)); replaceable.failed())
            return replaceable;
    }

    installSignalHandlers();

    if (const auto created = createTemporaryFile (folderOf (targetPath), fileNameOf (targetPath)); created.failed())
        return created;

    if (exists)
    {
        // The replacement looks like what it replaces. Changing the owner
        // takes privileges; the group alone may be one of the user's own.
        if (::fchown (fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown (fd, static_cast<uid_t> (-1), st.st_gid);

        (void)::fchmod (fd, st.st_mode & 07777);
    }

    return juce::Result::ok();
}

juce::Result OutputFile::checkReplaceable (const struct stat& existing, const std::string& folder) const
{
    // > opens the file for writing and fails where that is not allowed; so
    // does --force, rather than quietly replacing a file its owner protected.
    if (::access (targetPath.c_str(), W_OK) != 0)
    {
        const auto error = errno;

        if (error == EACCES || error == EPERM)
            return juce::Result::fail (
                "cannot replace " + describe() + ": you may not write to " +
                (targetPath == userPath ? "it" : "the file it points to, " + quotedText (targetPath)) + " (" +
                systemError (error) + "); remove it first if it should go");

        return juce::Result::fail ("cannot write " + describe() + ": " + systemError (error));
    }

    // In a sticky folder (/tmp) only the owner of a file, or of the folder,
    // may rename another file over it: find that out now, not after the render.
    struct stat folderStat;
    const auto user = ::geteuid();

    if (::stat (folder.c_str(), &folderStat) == 0 && (folderStat.st_mode & S_ISVTX) != 0 && user != 0 &&
        existing.st_uid != user && folderStat.st_uid != user)
        return juce::Result::fail ("cannot replace " + describe() + ": it belongs to another user, and the folder " +
                                   quotedText (folder) +
                                   " is sticky: only the file's owner may replace it there; write to another name");

    return juce::Result::ok();
}

juce::Result OutputFile::createTemporaryFile (const std::string& folder, const std::string& name)
{
    // The handlers learn of the file in the same breath as it appears.
    BlockedCleanupSignals blocked;
    std::string candidate;
    const auto created = createTemporaryFileIn (folder, name, candidate);

    if (created >= 0)
    {
        if (candidate.size() >= sizeof (pendingPath))
        {
            ::close (created);
            ::unlink (candidate.c_str());
            return juce::Result::fail ("cannot write " + describe() + ": " + systemError (ENAMETOOLONG));
        }

        fd = created;
        std::memcpy (pendingPath, candidate.c_str(), candidate.size() + 1);
        hasPendingPath = 1;
        temporaryPath = candidate;
        return juce::Result::ok();
    }

    const auto error = -created;

    if (error == EEXIST)
        return juce::Result::fail ("cannot write " + describe() + ": no free temporary file name in " +
                                   quotedText (folder));

    if (error == ENOENT)
        return juce::Result::fail ("cannot write " + describe() + ": the folder " + quotedText (folder) +
                                   " does not exist");

    return juce::Result::fail ("cannot write " + describe() + ": cannot create a file in the folder " +
                               quotedText (folder) + ": " + systemError (error));
}

juce::Result OutputFile::write (const void* data, size_t numBytes)
{
    if (const auto error = writeAllBytes (fd, data, numBytes); error != 0)
        return juce::Result::fail ("cannot write " + describe() + ": " + systemError (error));

    return juce::Result::ok();
}

juce::Result OutputFile::commit()
{
    if (toStandardOutput)
        return juce::Result::ok();

    jassert (fd >= 0);

    // The data reaches the disk before the name does: after a power cut the
    // name holds the old file or the whole new one.
    if (const auto error = syncAndClose (std::exchange (fd, -1)); error != 0)
        return juce::Result::fail ("cannot write " + describe() + ": " + systemError (error));

    {
        BlockedCleanupSignals blocked;

        const auto renamed = replace ? ::rename (temporaryPath.c_str(), targetPath.c_str()) == 0
                                     : renameWithoutReplacing (temporaryPath, targetPath);

        if (!renamed)
        {
            if (errno == EEXIST)
                return juce::Result::fail (describe() + " appeared while rendering and was left alone; "
                                                        "add --force to replace it");

            return juce::Result::fail ("cannot write " + describe() + ": the finished file could not be renamed to " +
                                       quotedText (targetPath) + ": " + systemError (errno));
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

    if (!temporaryPath.empty())
    {
        BlockedCleanupSignals blocked;
        ::unlink (temporaryPath.c_str());
        hasPendingPath = 0;
        temporaryPath.clear();
    }
}
