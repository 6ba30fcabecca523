#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Where a render goes: a file that appears under its name only when it is
    complete, or standard output.

    A file is written to a temporary file in the same folder and renamed into
    place by commit(). Until then the temporary file is removed by discard(),
    by the destructor, and by SIGINT, SIGTERM and SIGHUP, whose handlers remove
    it before the signal takes its usual course. One OutputFile at a time may
    be open in a process, as the handlers know of one temporary file only.
*/
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();

    /** Opens path for writing, "-" meaning standard output. Fails when the
        file exists and replaceExisting is false, when path is a folder or
        some other non-regular file, when the folder cannot be written, or
        when standard output is a terminal.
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

    std::string targetPath, temporaryPath;
    int fd = -1;
    bool replace = false;
    bool toStandardOutput = false;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
