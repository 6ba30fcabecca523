#pragma once

#include "engine/TimecodeFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One preset slot on the editor's preset page: its number, a small dial with
    the slot's time (or "EMPTY") and a SAVE button.

    The tile knows nothing of the processor. The editor writes the three state
    fields and repaints the tile when one of them changed; the tile reports the
    user's clicks through onSelect and onSave with its current preset number.

    Keyboard and assistive technology reach it too: Tab moves onto the tile
    and Return or Space selects it; a screen reader reads the tile as
    "Preset 5, 13:30:00:00" (or "Preset 5, empty", or in drop-frame
    "Preset 5, 13:30:00;02") with a press action that
    selects it, and its button as "Save Point IN to preset 5".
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

    /** Return or Space selects the tile, as a click does. */
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** What assistive technology reads for the tile: "Preset 5, 13:30:00:00",
        or "Preset 5, empty".
    */
    juce::String getAccessibleTitle() const;

    std::function<void (int)> onSelect;
    std::function<void (int)> onSave;

    /** Slot n is entry n - 1 of the processor's preset slots; 128 has none. */
    int presetNumber;

    /** The frame number, counted in format, of the time the slot sends at the
        chosen rate; any negative value means empty.
    */
    int slotFrameNumber = -1;
    TimecodeFormat format;

    bool isActive = false;

    /** The tile's SAVE button, read by assistive technology with the preset
        it saves to, which follows the tile's preset number.
    */
    class SaveButton : public juce::TextButton
    {
    public:
        explicit SaveButton (const PresetMiniClock& owner);

    private:
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        const PresetMiniClock& tile;
    };

    SaveButton saveButton;

private:
    void select();
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMiniClock)
};
