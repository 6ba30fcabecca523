/*
 * Gives tests a file system of their own to mount, fill up and list. The constructor of the mount
 * never throws: it records success or a reason, and the destructor undoes only a mount that
 * succeeded.
 */
#include "ScratchMount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

ScratchMount::ScratchMount (const std::string& f, const std::string& options, bool readOnly) : folder (f)
{
    if (::geteuid() != 0)
    {
        reason = "mounting a file system needs root";
        return;
    }

    isMounted = ::mount ("tovi-test", folder.c_str(), "tmpfs", readOnly ? static_cast<unsigned long> (MS_RDONLY) : 0UL,
                         options.c_str()) == 0;

    if (!isMounted)
        reason = "cannot mount a tmpfs on " + folder + ": " + std::strerror (errno);
}

ScratchMount::~ScratchMount()
{
    // MNT_DETACH takes the mount out of the tree at once, even while files on it are still open.
    if (isMounted)
        ::umount2 (folder.c_str(), MNT_DETACH);
}

bool fillFileSystem (const std::string& folder, const std::string& name, size_t spareBytes)
{
    struct statvfs fs;

    if (::statvfs (folder.c_str(), &fs) != 0)
        return false;

    const auto available = static_cast<size_t> (fs.f_bavail) * fs.f_frsize;

    // Already full enough: this succeeds without creating the file.
    if (available <= spareBytes)
        return true;

    // O_EXCL makes an existing name a failure instead of overwriting it.
    const auto fd = ::open ((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    const std::vector<char> chunk (fs.f_frsize, 'f');
    auto left = available - spareBytes;

    while (left > 0)
    {
        // The last write is cut to what is left: 10,000 bytes in 4,096-byte chunks go out as
        // 4,096, 4,096 and 1,808.
        const auto written = ::write (fd, chunk.data(), std::min (left, chunk.size()));

        // A full disk may end the loop early; that alone is no failure, as the new measurement
        // below decides.
        if (written <= 0)
            break;

        left -= static_cast<size_t> (written);
    }

    ::close (fd);
    return ::statvfs (folder.c_str(), &fs) == 0 && static_cast<size_t> (fs.f_bavail) * fs.f_frsize <= spareBytes;
}

std::vector<std::string> namesIn (const std::string& folder)
{
    std::vector<std::string> names;

    if (auto* dir = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);

        ::closedir (dir);
    }

    std::sort (names.begin(), names.end());
    return names;
}
