// Draws the logo and the application icons into a resources folder:
//
//     tovi_artwork <resources folder> [--previews <folder>]
//
// writes <resources>/tovi.png and <resources>/icons/icon_<size>.png. A file whose
// bytes would not change is left untouched, so its time stamp does not trigger a
// rebuild of the embedded resources. --previews also writes pictures of the art
// where it is used, for people to look at.

#include "ArtworkPreview.h"
#include "ToviMark.h"

#include <iostream>

namespace
{
    juce::MemoryBlock encodePng (const juce::Image& image)
    {
        juce::MemoryOutputStream out;

        if (! juce::PNGImageFormat().writeImageToStream (image, out))
            return {};

        return out.getMemoryBlock();
    }

    bool writeIfChanged (const juce::Image& image, const juce::File& file)
    {
        const auto bytes = encodePng (image);

        if (bytes.isEmpty())
        {
            std::cerr << "tovi_artwork: cannot encode " << file.getFullPathName() << "\n";
            return false;
        }

        juce::MemoryBlock existing;

        if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
            return true;

        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "tovi_artwork: cannot write " << file.getFullPathName() << "\n";
            return false;
        }

        std::cout << "wrote " << file.getFullPathName() << "\n";
        return true;
    }

    int usage()
    {
        std::cerr << "usage: tovi_artwork <resources folder> [--previews <folder>]\n";
        return 2;
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 4)
        return usage();

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto resources = cwd.getChildFile (argv[1]);
    juce::File previews;

    if (argc == 4)
    {
        if (juce::String (argv[2]) != "--previews")
            return usage();

        previews = cwd.getChildFile (argv[3]);
    }

    bool ok = writeIfChanged (ToviMark::renderLogo(), resources.getChildFile ("tovi.png"));

    for (auto size : ToviMark::appIconSizes)
        ok = writeIfChanged (ToviMark::renderAppIcon (size),
                             resources.getChildFile ("icons").getChildFile ("icon_" + juce::String (size) + ".png"))
          && ok;

    if (previews != juce::File() && ! ArtworkPreview::writePreviews (previews))
    {
        std::cerr << "tovi_artwork: cannot write the previews into " << previews.getFullPathName() << "\n";
        ok = false;
    }

    return ok ? 0 : 1;
}
