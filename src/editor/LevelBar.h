#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The output level as a horizontal bar with its value written in it. Tab
    reaches it, the arrow keys move it, and a white ring shows while it has
    the keyboard focus, as on the preset tiles.
*/
class LevelBar : public juce::Slider
{
public:
    LevelBar();

    void paintOverChildren (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
};
