/*
 * A bar slider with its colours fixed here and a focus ring painted after its children, since the
 * text box would otherwise cover it.
 */
#include "LevelBar.h"

LevelBar::LevelBar() : Slider (juce::Slider::LinearBar, juce::Slider::TextBoxLeft)
{
    setColour (backgroundColourId, juce::Colour (0xff1a2c4e));
    setColour (trackColourId, juce::Colour (0xff3f669c));
    setColour (textBoxTextColourId, juce::Colour (0xffffffff));
    setColour (textBoxOutlineColourId, juce::Colour (0x00000000));
    setWantsKeyboardFocus (true);
}

void LevelBar::paintOverChildren (juce::Graphics& g)
{
    // Over the value, which covers the whole bar.
    if (hasKeyboardFocus (true))
    {
        g.setColour (juce::Colours::white);
        g.drawRect (getLocalBounds(), 2);
    }
}

// The ring depends on focus, so a focus change needs its own repaint.
void LevelBar::focusGained (FocusChangeType) { repaint(); }
void LevelBar::focusLost (FocusChangeType) { repaint(); }
