#pragma once

#include "editor/GeneratorEditor.h"
#include "editor/PresetMiniClock.h"
#include "processor/GeneratorProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace editortest
{
    /** A rendered picture of a component and its children, by the software renderer. */
    juce::Image snapshot (juce::Component&);

    void savePicture (const juce::Image&, const juce::String& name);

    //==============================================================================
    juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position,
                                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int numberOfClicks = 1);

    /** Presses and releases the mouse in the middle of a button. */
    void click (juce::Button&);

    //==============================================================================
    /** The largest difference between the red, green and blue channels. */
    int colourDistance (juce::Colour a, juce::Colour b);

    testing::AssertionResult pixelIs (const juce::Image&, int x, int y, juce::Colour expected, int tolerance = 3);

    /** True when some pixel within one pixel of the point is close to the colour. */
    bool colourNear (const juce::Image&, juce::Point<double> point, juce::Colour colour, int tolerance);

    /** A line of text as the window draws it. */
    struct TextProbe
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<int> box;
        juce::Justification justification;
        bool fitted; // drawFittedText on one line, else drawText with an ellipsis
        juce::Colour colour;
        juce::Colour background; // what lies beneath the text
    };

    /** Checks that exactly the probe's text is drawn in its box, in its colour,
        by drawing it again the same way on the plain background and comparing
        pixel by pixel. Pixels inside `covered` are skipped.
    */
    testing::AssertionResult showsText (const juce::Image&, const TextProbe&, const juce::RectangleList<int>& covered = {});

    /** True when no pixel of the box is close to the colour. */
    testing::AssertionResult boxLacksColour (const juce::Image&, juce::Rectangle<int> box, juce::Colour colour, int tolerance = 40);

    //==============================================================================
    /** The editor's children, found in the order in which they are stacked. */
    struct EditorParts
    {
        std::array<juce::Slider*, 4> sliders{};
        std::array<juce::Label*, 4> labels{};
        juce::TextButton* run = nullptr;
        juce::ComboBox* rate = nullptr;
        std::array<PresetMiniClock*, 8> tiles{};
        juce::TextButton* presets = nullptr;
        juce::TextButton* prevPage = nullptr;
        juce::TextButton* nextPage = nullptr;
        juce::ComboBox* page = nullptr;
        juce::ComboBox* frameRate = nullptr;
        juce::Slider* level = nullptr;
        juce::TextButton* userBits = nullptr;
        juce::ComboBox* mode = nullptr;
        juce::ComboBox* whileStopped = nullptr;
        UserBitsPanel* userBitsPanel = nullptr;
        bool complete = false;
    };

    EditorParts findParts (juce::Component& editor);

    /** The bounds of the visible children, which cover the window's own drawing. */
    juce::RectangleList<int> visibleChildBounds (juce::Component& editor);

    /** Where the window's stars may lie, for a window of that size. */
    juce::RectangleList<int> starBounds (int width, int height);

    /** What hides the plain background of the window: its stars and visible children. */
    juce::RectangleList<int> coveredIn (juce::Component& editor);

    //==============================================================================
    /** Counts what reaches a parameter: gestures and value changes. */
    struct ParameterWatch : private juce::AudioProcessorParameter::Listener
    {
        explicit ParameterWatch (juce::AudioProcessorParameter&);
        ~ParameterWatch() override;

        int gestureStarts = 0;
        int gestureEnds = 0;
        int valueChanges = 0;

    private:
        void parameterValueChanged (int, float) override { ++valueChanges; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }

        juce::AudioProcessorParameter& parameter;
    };

    //==============================================================================
    /** A processor prepared at a host rate, with its window open. */
    struct EditorRig
    {
        explicit EditorRig (double sampleRate = 48000.0,
                            juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3);

        /** Sets a parameter in its own units, as a host would. */
        void setParameter (const char* id, float value);
        float parameter (const char* id) const;
        void setPointIn (const Timecode&);

        void openEditor();
        void tick() { editor->tick(); }

        /** Runs one audio block, so that the processor publishes what it sends. */
        void processBlock();

        std::unique_ptr<GeneratorProcessor> processorOwner;
        GeneratorProcessor& processor;
        std::unique_ptr<GeneratorEditor> editor;
        EditorParts parts;
    };
} // namespace editortest
