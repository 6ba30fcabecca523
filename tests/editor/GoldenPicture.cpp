/*
 * Compares a drawn picture with a stored PNG pixel by pixel, or rewrites the stored one when an
 * environment variable asks for it. The picture is encoded once, and those bytes are written to
 * the output folder, decoded again for the comparison and, in a remake, stored as the new golden
 * file. A mismatch is reported with the number of differing pixels, the first few of them and a
 * picture that marks them all.
 */
#include "GoldenPicture.h"

#include <iostream>

namespace editortest
{
    namespace
    {
        juce::MemoryBlock encodePng (const juce::Image& image)
        {
            juce::MemoryOutputStream stream;
            juce::PNGImageFormat().writeImageToStream (image, stream);
            return stream.getMemoryBlock();
        }

        /** The picture as it reads back from its PNG: a picture with
            transparent pixels changes a little on the way, and the golden one
            has made that way too.
        */
        juce::Image throughPng (const juce::MemoryBlock& png)
        {
            return juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
        }

        // A count of zero means the pictures are equal; the picture is filled in either way.
        struct Difference
        {
            int count = 0;
            juce::String firstPixels;
            juce::Image picture; // the differing pixels over the dimmed golden picture
        };

        // Walks the golden picture's bounds, so callers check first that both sizes match.
        Difference compare (const juce::Image& actual, const juce::Image& golden)
        {
            Difference d;
            d.picture = juce::Image (juce::Image::RGB, golden.getWidth(), golden.getHeight(), true);

            for (int y = 0; y < golden.getHeight(); ++y)
            {
                for (int x = 0; x < golden.getWidth(); ++x)
                {
                    const auto a = actual.getPixelAt (x, y);
                    const auto g = golden.getPixelAt (x, y);

                    // Exact comparison including alpha, with no tolerance: one step in one channel
                    // counts as a difference.
                    if (a.getARGB() == g.getARGB())
                    {
                        // Brightness drops to 30 percent, say from 0.8 to 0.24, so the magenta
                        // pixels stand out while the surroundings stay recognisable.
                        d.picture.setPixelAt (x, y, g.withMultipliedBrightness (0.3f).withAlpha (1.0f));
                        continue;
                    }

                    d.picture.setPixelAt (x, y, juce::Colours::magenta);

                    // The old count is tested, so differences 0 to 7 are spelled out and later
                    // ones only counted.
                    if (d.count++ < 8)
                        d.firstPixels << " (" << x << ", " << y << ") " << a.toDisplayString (true) << " for "
                                      << g.toDisplayString (true) << ";";
                }
            }

            return d;
        }

        bool writeFile (const juce::File& file, const juce::MemoryBlock& data)
        {
            // The folder may not exist on a first run. If it can't be created, the write below
            // fails and its result reports that.
            file.getParentDirectory().createDirectory();
            return file.replaceWithData (data.getData(), data.getSize());
        }
    } // namespace

    // The name comes without extension: "x" leads to x.png in both folders and x-diff.png in the
    // output folder.
    testing::AssertionResult matchesGoldenPicture (const juce::Image& picture, const juce::String& name)
    {
        const juce::File outputFolder (TOVI_EDITOR_PICTURE_DIR);
        const auto goldenFile = juce::File (TOVI_EDITOR_GOLDEN_DIR).getChildFile (name + ".png");
        const auto diffFile = outputFolder.getChildFile (name + "-diff.png");
        const auto png = encodePng (picture);
        const auto actual = throughPng (png);
        // Removes the diff of an earlier run, so that a passing picture doesn't leave an outdated
        // one behind.
        diffFile.deleteFile();

        // Written before any comparison, so the picture can be looked at even when the golden one
        // is missing or differs.
        if (!writeFile (outputFolder.getChildFile (name + ".png"), png))
            return testing::AssertionFailure() << "cannot write into " << outputFolder.getFullPathName();

        const auto golden = juce::ImageFileFormat::loadFrom (goldenFile);
        // Any non-empty value switches this on, even "0".
        const bool remake = juce::SystemStats::getEnvironmentVariable ("TOVI_REMAKE_GOLDEN_PICTURES", {}).isNotEmpty();

        if (remake)
        {
            // The cases below run in a fixed order: the golden picture must be readable before its
            // size is compared, and the sizes equal before its pixels are.
            juce::String change;

            if (!golden.isValid())
                change = "new";
            else if (golden.getBounds() != actual.getBounds())
                change = "new size " + actual.getBounds().toString() + ", was " + golden.getBounds().toString();
            else if (const auto d = compare (actual, golden); d.count > 0)
                change = juce::String (d.count) + " pixels changed, the first:" + d.firstPixels;
            else
                change = "unchanged";

            std::cout << "golden picture " << name << ".png: " << change << std::endl;

            // An unchanged golden file isn't touched, so a remake modifies only files whose
            // picture really differs.
            if (change != "unchanged" && !writeFile (goldenFile, png))
                return testing::AssertionFailure() << "cannot write " << goldenFile.getFullPathName();

            // A remake passes even when the picture changed; the line printed above is what tells
            // of it.
            return testing::AssertionSuccess();
        }

        // Covers a file that is absent as well as one that can't be decoded, since both load as an
        // invalid image.
        if (!golden.isValid())
            return testing::AssertionFailure() << "no golden picture " << goldenFile.getFullPathName()
                                               << "; scripts/remake-editor-pictures.sh draws it";

        if (golden.getBounds() != actual.getBounds())
            return testing::AssertionFailure() << name << " is " << actual.getBounds().toString()
                                               << ", the golden picture " << golden.getBounds().toString();

        const auto d = compare (actual, golden);

        if (d.count == 0)
            return testing::AssertionSuccess();

        // The result isn't needed: the comparison has already failed, and the message below
        // carries the count and first pixels itself.
        writeFile (diffFile, encodePng (d.picture));
        return testing::AssertionFailure()
               << name << ": " << d.count << " pixels differ from the golden picture, the first:" << d.firstPixels
               << " see " << diffFile.getFullPathName() << " and "
               << outputFolder.getChildFile (name + ".png").getFullPathName();
    }
} // namespace editortest
