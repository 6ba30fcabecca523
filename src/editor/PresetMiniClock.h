#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One preset slot on the editor's preset page: its number, a small dial with
    the slot's time (or "EMPTY") and a SAVE button.

    The tile knows nothing of the processor. The editor writes the three state
    fields and repaints the tile when one of them changed; the tile reports the
    user's clicks through onSelect and onSave with its current preset number.
*/
class PresetMiniClock : public juce::Component
{
public:
    explicit PresetMiniClock (int presetNumberToShow);
    ~PresetMiniClock() override;

    /** Any mouse button released after a press on the tile, wherever it ends. */
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (int)> onSelect;
    std::function<void (int)> onSave;

    /** Slot n is entry n - 1 of the processor's preset slots; 128 has none. */
    int presetNumber;

    /** The frame number the slot holds; any negative value means empty. */
    int slotFrameNumber = -1;

    bool isActive = false;

    juce::TextButton saveButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMiniClock)
};
