/*
 * Gives a test a directory that exists from construction to destruction: the constructor creates
 * it or throws, and the destructor deletes the whole tree.
 */
#include "ScratchFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    juce::File makeUniqueFolder (const juce::String& prefix)
    {
        const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile (prefix + "-XXXXXX")
                                 .getFullPathName()
                                 .toStdString();
        // mkdtemp writes the final name over the six X's in place, so it needs a writable,
        // zero-terminated copy; pattern stays whole for the error message.
        std::vector<char> path (pattern.begin(), pattern.end());
        path.push_back ('\0');

        if (::mkdtemp (path.data()) == nullptr)
            throw std::runtime_error ("cannot make a scratch folder from " + pattern);

        return juce::File (juce::String::fromUTF8 (path.data()));
    }
}

ScratchFolder::ScratchFolder (const juce::String& prefix)
    : folder (makeUniqueFolder (prefix))
{
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

juce::StringArray ScratchFolder::contents() const
{
    juce::StringArray names;

    // Without ignoreHiddenFiles, so that a leftover temporary file shows.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    // Directory order is not fixed, so sorting makes lists comparable; false keeps case
    // significant.
    names.sort (false);
    return names;
}
