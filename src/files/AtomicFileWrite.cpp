/*
 * Writes a file's new contents beside it and swaps them in by name, with one build for POSIX
 * systems and one on JUCE's own classes. In the POSIX build replaceFileContents() runs the smaller
 * steps in a fixed order: create, write, sync and close, rename, sync the folder. Errors travel
 * between them as plain errno numbers and become text only in the final result.
 */
#include "AtomicFileWrite.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The longest prefix of text, in whole UTF-8 characters, of at most maxBytes. */
    std::string truncatedUtf8 (const std::string& text, size_t maxBytes)
    {
        if (text.size() <= maxBytes)
            return text;

        auto cut = maxBytes;

        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte. With "é" (c3 a9) and maxBytes 1, text[1] is a9, cut drops to 0
        // and the result is empty.
        while (cut > 0 && (static_cast<unsigned char> (text[cut]) & 0xc0) == 0x80)
            --cut;

        return text.substr (0, cut);
    }
} // namespace

int createTemporaryFileIn (const std::string& folder, const std::string& name, std::string& path)
{
    // In the target's folder, so that the rename stays within one file system.
    constexpr size_t addedBytes = 1 + 1 + 8 + 5; // ".", ".XXXXXXXX", ".part"
    auto nameMax = ::pathconf (folder.c_str(), _PC_NAME_MAX);

    if (nameMax <= 0)
        nameMax = NAME_MAX;

    // With a limit of 255 the stem gets 255 - 15 = 240 bytes. The lower bound of 16 leaves at
    // least one byte and keeps the unsigned subtraction from wrapping.
    const auto stem = truncatedUtf8 (name, static_cast<size_t> (std::max<long> (nameMax, addedBytes + 1)) - addedBytes);
    const auto prefix = (folder == "/" ? "" : folder) + "/." + stem + ".";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate =
            prefix +
            juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8).toStdString() +
            ".part";

        // O_EXCL refuses a name that exists, even as a symbolic link, so no other file is opened
        // or overwritten. The umask narrows 0666.
        const auto fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd >= 0)
        {
            path = candidate;
            return fd;
        }

        // Only a taken name is worth another draw; other errors would just recur.
        if (errno != EEXIST)
            return -errno;
    }

    return -EEXIST;
}

int writeAllBytes (int fd, const void* data, size_t numBytes) noexcept
{
    auto* p = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, p, std::min<size_t> (numBytes, size_t{1} << 30));

        if (written < 0)
        {
            // Nothing was written, so p and numBytes still stand for the same bytes.
            if (errno == EINTR)
                continue;

            return errno;
        }

        p += written;
        numBytes -= static_cast<size_t> (written);
    }

    return 0;
}

int syncAndClose (int fd) noexcept
{
    // errno is taken before close() can overwrite it.
    const auto synced = ::fsync (fd) == 0 ? 0 : errno;
    const auto closed = ::close (fd) == 0 ? 0 : errno;
    return synced != 0 ? synced : closed;
}

void syncFolder (const std::string& folder) noexcept
{
    const auto dir = ::open (folder.c_str(), O_RDONLY | O_CLOEXEC);

    if (dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
}

juce::Result replaceFileContents (const juce::File& file, const void* data, size_t numBytes)
{
    const auto path = file.getFullPathName().toStdString();
    const auto folder = file.getParentDirectory().getFullPathName().toStdString();
    const auto failure = [] (int error) { return juce::Result::fail (std::strerror (error)); };

    // lstat() describes a link itself, so a link to a folder passes the folder test and a link's
    // own mode is not copied.
    struct stat existing;
    const bool exists = ::lstat (path.c_str(), &existing) == 0;

    if (exists && S_ISDIR (existing.st_mode))
        return failure (EISDIR);

    std::string temporaryPath;
    const auto fd = createTemporaryFileIn (folder, file.getFileName().toStdString(), temporaryPath);

    if (fd < 0)
        return failure (-fd);

    if (exists && S_ISREG (existing.st_mode))
        (void)::fchmod (fd, existing.st_mode & 07777);

    auto error = writeAllBytes (fd, data, numBytes);

    if (error == 0)
        error = syncAndClose (fd);
    else
        ::close (fd);

    // The rename waits for the sync: otherwise a power cut could leave the name on a file whose
    // bytes never reached the disk.
    if (error == 0 && ::rename (temporaryPath.c_str(), path.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporaryPath.c_str());
        return failure (error);
    }

    syncFolder (folder);
    return juce::Result::ok();
}

#else
//==============================================================================
juce::Result replaceFileContents (const juce::File& file, const void* data, size_t numBytes)
{
    if (file.isDirectory())
        return juce::Result::fail ("it is a folder");

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        // With the smallest buffer, a write of more than 16 bytes goes to the
        // system at once, and one that comes up short is seen in its result;
        // JUCE does not report a short write of its buffer.
        juce::FileOutputStream out (temporary.getFile(), 16);

        if (out.failedToOpen())
            return out.getStatus();

        const bool written = out.write (data, numBytes);
        out.flush();

        // Asked after flush(), so that an error in the buffered bytes counts too.
        if (out.getStatus().failed())
            return out.getStatus();

        if (!written)
            return juce::Result::fail ("not all of it could be written");
    }

    // The stream closed at the end of its block, since Windows may refuse to move a file that is
    // still open.
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the new file could not be put in place of the old one");

    return juce::Result::ok();
}
#endif
