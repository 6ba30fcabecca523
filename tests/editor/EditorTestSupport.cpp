/*
 * Runs the plugin's window on a real processor without a host, and judges what it draws by its
 * pixels. An EditorRig builds and prepares the processor; parameters can be set before or after
 * openEditor, but that call must come before tick or any use of parts, which it fills through
 * findParts. Input goes in as mouse events made by click or mouseEventAt, and snapshot renders the
 * result to an image. showsText, pixelIs, colourNear and boxLacksColour then read that image, and
 * all four measure colours with colourDistance. coveredIn supplies the areas where stars or child
 * components hide the background, so that text checks can skip them.
 */
#include "EditorTestSupport.h"

#include "support/WrapperTypeScope.h"
#include "support/ParameterValues.h"

#include <cmath>

namespace editortest
{
    juce::Image snapshot (juce::Component& component)
    {
        // At scale 1 one image pixel is one unit of the component's layout, so the checks can use
        // layout coordinates as pixel positions.
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    // A failed ASSERT leaves just this function: the failure is recorded, but the calling test
    // runs on.
    void savePicture (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (TOVI_EDITOR_PICTURE_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        // A FileOutputStream on an existing file goes on writing at its end, so without this the
        // new PNG would follow the old one's bytes.
        file.deleteFile();

        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    //==============================================================================
    juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers, int numberOfClicks)
    {
        // Every event gets its own time, as real ones do (the slider ignores a
        // second wheel event with the time of the first).
        static juce::int64 clock = juce::Time::currentTimeMillis();
        const juce::Time now (++clock);

        // Position and time are passed twice, as those of the event and of the mouse-down before
        // it, and the final false says that the mouse was not dragged.
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 modifiers,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &target,
                 &target,
                 now,
                 position,
                 now,
                 numberOfClicks,
                 false };
    }

    void click (juce::Button& button)
    {
        // Button makes its mouse handlers protected while Component has them public, so the calls
        // go through the base class and still reach the button's overrides.
        auto& component = static_cast<juce::Component&> (button);
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        component.mouseDown (mouseEventAt (button, centre));
        // On release no mouse button is held any more, hence empty modifiers instead of the
        // default left button.
        component.mouseUp (mouseEventAt (button, centre, juce::ModifierKeys()));
    }

    //==============================================================================
    int colourDistance (juce::Colour a, juce::Colour b)
    {
        // Alpha plays no part. For 0xff0c132a and 0xff131e3a the channels differ by 7, 11 and 16,
        // so the distance is 16.
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()));
    }

    testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
    {
        const auto actual = image.getPixelAt (x, y);

        // Alpha must match exactly, whatever the tolerance, because colourDistance ignores it.
        if (colourDistance (actual, expected) <= tolerance && actual.getAlpha() == expected.getAlpha())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true) << ", expected "
                                           << expected.toDisplayString (true);
    }

    bool colourNear (const juce::Image& image, juce::Point<double> point, juce::Colour colour, int tolerance)
    {
        // Unlike a plain cast, floor also rounds negative values down: -0.5 belongs to pixel -1,
        // not 0.
        const auto px = (int) std::floor (point.x);
        const auto py = (int) std::floor (point.y);

        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (colourDistance (image.getPixelAt (px + dx, py + dy), colour) <= tolerance)
                    return true;

        return false;
    }

    testing::AssertionResult showsText (const juce::Image& picture, const TextProbe& probe, const juce::RectangleList<int>& covered)
    {
        // The same text drawn the same way on the plain background: the software
        // renderer gives the same pixels, so every pixel must agree in whether
        // it is nearer to the text's colour or to the background's.
        juce::Image expected (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);

        {
            // This block ends the Graphics before the pixels of its image are read below.
            juce::Graphics g (expected);
            g.fillAll (probe.background);
            g.setColour (probe.colour);
            g.setFont (probe.font);

            if (probe.fitted)
                g.drawFittedText (probe.text, probe.box, probe.justification, 1);
            else
                g.drawText (probe.text, probe.box, probe.justification, true);
        }

        // Antialiased edge pixels go to the nearer of the two colours; one exactly halfway counts
        // as background.
        const auto isInk = [&probe] (juce::Colour c) { return colourDistance (c, probe.colour) < colourDistance (c, probe.background); };
        const auto area = probe.box.getIntersection (picture.getBounds());
        int inkPixels = 0, missing = 0, stray = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Skipped before any counting, so hidden ink neither counts as missing nor helps
                // to reach the minimum of ink pixels.
                if (covered.containsPoint ({ x, y }))
                    continue;

                const bool shouldBeInk = isInk (expected.getPixelAt (x, y));
                const bool isInkThere = isInk (picture.getPixelAt (x, y));
                inkPixels += shouldBeInk ? 1 : 0;
                // Both directions are needed: a 3 drawn where an 8 is expected lacks ink, while an
                // 8 in place of a 3 shows up only as stray ink.
                missing += (shouldBeInk && !isInkThere) ? 1 : 0;
                stray += (isInkThere && !shouldBeInk) ? 1 : 0;
            }
        }

        // The minimum keeps the check from passing on nothing, as with an empty text or a box that
        // is wholly covered.
        if (inkPixels >= 10 && missing == 0 && stray == 0)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "\"" << probe.text << "\" in " << probe.box.toString() << ": " << inkPixels << " ink pixels, "
                                           << missing << " of them missing, " << stray << " pixels of "
                                           << probe.colour.toDisplayString (true) << " elsewhere";
    }

    testing::AssertionResult boxLacksColour (const juce::Image& picture, juce::Rectangle<int> box, juce::Colour colour, int tolerance)
    {
        // A box that lies outside the picture leaves an empty area, and the check then succeeds.
        const auto area = box.getIntersection (picture.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (colourDistance (picture.getPixelAt (x, y), colour) <= tolerance)
                    return testing::AssertionFailure() << colour.toDisplayString (true) << " at (" << x << ", " << y << ")";

        return testing::AssertionSuccess();
    }

    //==============================================================================
    EditorParts findParts (juce::Component& editor)
    {
        EditorParts parts;
        const auto& children = editor.getChildren();

        // Four slider and label pairs, two controls, eight tiles and ten more children make 28.
        // With another count the result keeps its null pointers and complete stays false, and the
        // reads below cannot run past the end.
        if (children.size() != 28)
            return parts;

        int index = 0;
        // The null argument only carries the type to look for. A child of another type gives null
        // but still uses up its place, so the parts after it are not shifted.
        const auto next = [&] (auto* typeTag) { return dynamic_cast<decltype (typeTag)> (children[index++]); };

        for (size_t i = 0; i < 4; ++i)
        {
            parts.sliders[i] = next ((juce::Slider*) nullptr);
            parts.labels[i] = next ((juce::Label*) nullptr);
        }

        parts.run = next ((juce::TextButton*) nullptr);
        parts.rate = next ((juce::ComboBox*) nullptr);

        for (auto& tile : parts.tiles)
            tile = next ((PresetMiniClock*) nullptr);

        parts.presets = next ((juce::TextButton*) nullptr);
        parts.prevPage = next ((juce::TextButton*) nullptr);
        parts.nextPage = next ((juce::TextButton*) nullptr);
        parts.page = next ((juce::ComboBox*) nullptr);
        parts.frameRate = next ((juce::ComboBox*) nullptr);
        parts.level = next ((juce::Slider*) nullptr);
        parts.userBits = next ((juce::TextButton*) nullptr);
        parts.mode = next ((juce::ComboBox*) nullptr);
        parts.whileStopped = next ((juce::ComboBox*) nullptr);
        parts.userBitsPanel = next ((UserBitsPanel*) nullptr);

        // Two children of the same type that swapped places would pass this test; the order of the
        // calls above must follow the editor's stacking order.
        parts.complete = parts.run != nullptr && parts.rate != nullptr && parts.presets != nullptr && parts.prevPage != nullptr
                         && parts.nextPage != nullptr && parts.page != nullptr && parts.frameRate != nullptr
                         && parts.level != nullptr && parts.userBits != nullptr && parts.mode != nullptr
                         && parts.whileStopped != nullptr && parts.userBitsPanel != nullptr;

        for (size_t i = 0; i < 4; ++i)
            parts.complete = parts.complete && parts.sliders[i] != nullptr && parts.labels[i] != nullptr;

        for (auto* tile : parts.tiles)
            parts.complete = parts.complete && tile != nullptr;

        return parts;
    }

    juce::RectangleList<int> starBounds (int width, int height)
    {
        juce::RectangleList<int> list;

        for (int i = 0; i < 70; ++i)
        {
            // Each star gets a margin of one pixel on every side. For i = 2 the size is 3, and in
            // a window wider than 273 and higher than 211 the rectangle starts at (272, 210) and
            // is 5 by 5.
            const auto size = i % 3 + 1;
            list.addWithoutMerging ({ (19 + 127 * i) % width - 1, (33 + 89 * i) % height - 1, size + 2, size + 2 });
        }

        return list;
    }

    juce::RectangleList<int> coveredIn (juce::Component& editor)
    {
        auto list = starBounds (editor.getWidth(), editor.getHeight());
        list.add (visibleChildBounds (editor));
        return list;
    }

    juce::RectangleList<int> visibleChildBounds (juce::Component& editor)
    {
        juce::RectangleList<int> list;

        // Hidden children are left out, since the window's own drawing shows where they lie.
        for (auto* child : editor.getChildren())
            if (child->isVisible())
                list.addWithoutMerging (child->getBounds());

        return list;
    }

    //==============================================================================
    ParameterWatch::ParameterWatch (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        // The parameter must outlive the watch, whose destructor takes the listener off again.
        parameter.addListener (this);
    }

    ParameterWatch::~ParameterWatch()
    {
        parameter.removeListener (this);
    }

    //==============================================================================
    namespace
    {
        std::unique_ptr<GeneratorProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
        {
            // AudioProcessor fixes its wrapper type while it is constructed, so the scope has to
            // be in place before make_unique runs.
            const WrapperTypeScope scope (wrapper);
            return std::make_unique<GeneratorProcessor>();
        }
    } // namespace

    EditorRig::EditorRig (double sampleRate, juce::AudioProcessor::WrapperType wrapper)
        : processorOwner (makeProcessor (wrapper))
        , processor (*processorOwner)
    {
        // A rate of zero or less leaves the processor unprepared.
        if (sampleRate > 0.0)
        {
            // Set first, as hosts do, so that getSampleRate already answers correctly inside
            // prepareToPlay.
            processor.setRateAndBufferSizeDetails (sampleRate, 512);
            processor.prepareToPlay (sampleRate, 512);
        }
    }

    void EditorRig::setParameter (const char* id, float value)
    {
        setParameterValue (processor, id, value);
    }

    float EditorRig::parameter (const char* id) const
    {
        // The raw value is in the parameter's own units, not 0 to 1. The id must exist, as
        // getRawParameterValue returns null for an unknown one.
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void EditorRig::setPointIn (const Timecode& t)
    {
        setParameter (ParamIds::hours, (float) t.hours);
        setParameter (ParamIds::minutes, (float) t.minutes);
        setParameter (ParamIds::seconds, (float) t.seconds);
        setParameter (ParamIds::frames, (float) t.frames);
    }

    void EditorRig::openEditor()
    {
        // The pointers in parts belong to this editor and are valid only as long as it lives. It
        // is declared after the processor in the rig, so it is destroyed first.
        editor = std::make_unique<GeneratorEditor> (processor);
        parts = findParts (*editor);
    }

    void EditorRig::processBlock()
    {
        // The length equals the block size given to prepareToPlay in the constructor.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
} // namespace editortest
