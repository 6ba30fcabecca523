#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Replaces a file's contents so that a failure at any step leaves the file
    as it was: the bytes go into a hidden temporary file in the same folder,
    every write, the flush to the disk and the close are checked, and only
    then does a rename put the new file in place of the old one. Readers see
    the old file or the whole new one, never a part, after a power cut too.

    The new file keeps the permission bits of the one it replaces. A name that
    is a symbolic link gets the new file in place of the link. On failure the
    temporary file is removed and the result says why, in the system's words.
*/
juce::Result replaceFileContents (const juce::File& file, const void* data, size_t numBytes);

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
//==============================================================================
// The same steps one by one, for writers that stream a file of their own.

/** Creates an empty file, open for writing, under a new hidden name in folder:
    ".NAME.XXXXXXXX.part", with NAME shortened where the file system's limit
    for one name needs it. Returns its descriptor and sets path, or returns the
    negated errno of the failure (-EEXIST when no free name was found).
*/
int createTemporaryFileIn (const std::string& folder, const std::string& name, std::string& path);

/** Writes all of data, going on after a write that came up short or was
    interrupted. Returns 0, or the errno of the write that failed.
*/
int writeAllBytes (int fd, const void* data, size_t numBytes) noexcept;

/** Makes what was written durable and closes fd, which is closed either way:
    a file system may report a failed write only here. Returns 0, or the errno
    of the first of the two calls that failed.
*/
int syncAndClose (int fd) noexcept;

/** Makes a rename inside folder durable, as far as the system allows. */
void syncFolder (const std::string& folder) noexcept;
#endif
