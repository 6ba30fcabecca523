/*
 * Draws the editor of a fresh processor into an image and compares what a host shows with such an
 * image. Colours count as equal by red, green and blue alone, both in the plain count and in the
 * assertion. The assertion also writes its pictures to disk, so a failure can be looked at
 * afterwards.
 */
#include "HostedEditorPicture.h"

#include "editor/GeneratorEditor.h"
#include "processor/GeneratorProcessor.h"
#include "support/WrapperTypeScope.h"

namespace
{
    bool sameColour (juce::Colour a, juce::Colour b)
    {
        return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue();
    }

    void savePicture (const juce::Image& image, const juce::String& name)
    {
        const auto file = juce::File (TOVI_HOST_PICTURE_DIR).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to a file that exists, so an old picture has to go first or the
        // new one would land behind it.
        file.deleteFile();

        if (juce::FileOutputStream out (file); out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace

juce::Image headlessEditorPicture (juce::AudioProcessor::WrapperType wrapper, double sampleRate, int blockSize)
{
    std::unique_ptr<GeneratorProcessor> processor;

    {
        // The wrapper type has to be in force only during construction, when JUCE's AudioProcessor
        // takes it over; the scope ends before the processor is used.
        const WrapperTypeScope scope (wrapper);
        processor = std::make_unique<GeneratorProcessor>();
    }

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // Declared after the processor, which it refers to, so it is destroyed first.
    GeneratorEditor editor (*processor);
    editor.tick();
    // At scale 1 each unit of the editor's bounds is one pixel of the image.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

int countDifferingPixels (const juce::Image& shown, const juce::Image& expected)
{
    // Pictures of different sizes have no matching pixels to compare, so the whole expected area
    // counts.
    if (shown.getBounds() != expected.getBounds())
        return expected.getWidth() * expected.getHeight();

    int count = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            count += sameColour (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) ? 0 : 1;

    return count;
}

testing::AssertionResult showsTheSamePixels (const juce::Image& shown, const juce::Image& expected,
                                             const juce::String& name)
{
    savePicture (shown, name);
    savePicture (expected, name + "-expected");
    // Removed before any comparison, so a diff left by an earlier run cannot be taken for this
    // one's. It also stays away when the sizes differ, as no diff is drawn then.
    juce::File (TOVI_HOST_PICTURE_DIR).getChildFile (name + "-diff.png").deleteFile();

    if (shown.getBounds() != expected.getBounds())
        return testing::AssertionFailure()
               << "the host shows " << shown.getWidth() << " x " << shown.getHeight() << " pixels, the editor draws "
               << expected.getWidth() << " x " << expected.getHeight();

    juce::Image diff (juce::Image::RGB, expected.getWidth(), expected.getHeight(), true);
    juce::String first;
    int count = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
    {
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto s = shown.getPixelAt (x, y);
            const auto e = expected.getPixelAt (x, y);

            if (sameColour (s, e))
            {
                // The dimmed copy is made opaque, whatever alpha the expected picture has.
                diff.setPixelAt (x, y, e.withMultipliedBrightness (0.3f).withAlpha (1.0f));
                continue;
            }

            diff.setPixelAt (x, y, juce::Colours::magenta);

            // The increment runs for every differing pixel, so count becomes the full total while
            // only the first eight, row by row from the top, are put into words.
            if (count++ < 8)
                first << " (" << x << ", " << y << ") " << s.toDisplayString (false) << " for "
                      << e.toDisplayString (false) << ";";
        }
    }

    if (count == 0)
        return testing::AssertionSuccess();

    savePicture (diff, name + "-diff");
    return testing::AssertionFailure() << count << " pixels differ from the editor's headless picture, first:" << first
                                       << " see " << TOVI_HOST_PICTURE_DIR << "/" << name << "-diff.png";
}
