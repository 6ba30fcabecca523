/*
 * Mounts a tmpfs on a folder for the lifetime of an object, recording a reason instead of throwing
 * when it cannot, and lists folder contents.
 */
#include "ScratchMount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/mount.h>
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
    // Without a mount of its own it must not detach whatever else is there. MNT_DETACH works even
    // while files are open.
    if (isMounted)
        ::umount2 (folder.c_str(), MNT_DETACH);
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

    // readdir gives no fixed order. A folder that cannot be opened gives an empty list, like an
    // empty one.
    std::sort (names.begin(), names.end());
    return names;
}
