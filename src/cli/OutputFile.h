#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

/** Where a render goes: a file that appears under its name only when it is
    complete, or standard output.

    A file is written to a hidden temporary file in the folder it goes to and
    renamed into place by commit(). Until then the temporary file is removed
    by discard(), by the destructor, and by every signal that would end the
    program, whose handler removes it before the signal takes its usual course.
    One OutputFile at a time may be open in a process, as the handlers know of
    one temporary file only.
*/
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();

    /** Opens path for writing, "-" meaning standard output.

        A name that exists is refused unless replaceExisting is set, and then
        replaced as the shell's > would write it: a symbolic link stays and the
        file it points to is replaced, in that file's folder; the new file takes
        the old one's permission bits and, where the process may, its owner; a
        file the user may not write is refused, and so is one whose folder (a
        sticky one such as /tmp) would not let the rename replace it.

        Fails too when path is a folder or some other non-regular file, when the
        folder cannot be written, or when standard output is a terminal.
    */
    juce::Result open (const std::string& path, bool replaceExisting);

    juce::Result write (const void* data, size_t numBytes);

    /** Makes the file durable and gives it its name. Without replaceExisting,
        a file that appeared under that name meanwhile is left alone and the
        commit fails.
    */
    juce::Result commit();

    /** Removes what was written, unless it was committed. */
    void discard() noexcept;

private:
    juce::String describe() const;
    juce::Result checkReplaceable (const struct stat& existing, const std::string& folder) const;
    juce::Result createTemporaryFile (const std::string& folder, const std::string& name);

    std::string userPath;   // as given, for messages
    std::string targetPath; // the file the rename puts in place: userPath, or where its link points
    std::string temporaryPath;
    int fd = -1;
    bool replace = false;
    bool toStandardOutput = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
