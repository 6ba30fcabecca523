#pragma once

#include <string>
#include <vector>

/** A small tmpfs mounted over a folder of the test's own, for as long as it
    lives: a file system the test can fill up or make read-only. Mounting
    takes root (or CAP_SYS_ADMIN); whether it worked, and why not, is kept.
*/
class ScratchMount
{
public:
    ScratchMount (const std::string& folder, const std::string& options, bool readOnly = false);
    ~ScratchMount();

    ScratchMount (const ScratchMount&) = delete;
    ScratchMount& operator= (const ScratchMount&) = delete;

    bool mounted() const noexcept { return isMounted; }
    const std::string& whyNot() const noexcept { return reason; }

private:
    std::string folder, reason;
    bool isMounted = false;
};

/** Fills the file system that folder lies on with the file folder/name until
    at most spareBytes are left for files, and returns whether it got there.
    On a tmpfs, whose space comes in pages, a spare page takes the first page
    of a write and leaves its rest short.
*/
bool fillFileSystem (const std::string& folder, const std::string& name, size_t spareBytes = 0);

/** The names in a folder, byte for byte, hidden ones included, sorted. */
std::vector<std::string> namesIn (const std::string& folder);
