#pragma once

#include "processor/GeneratorProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The small panel that the window's user-bits button opens: what the user
    bits carry (USER_BITS: off, eight fixed digits or a date), the digits and
    the date.

    A field's text reaches the processor when the user presses Return or
    leaves the field, and only when it is valid: eight hexadecimal digits, or a
    real day from 1950-01-01 to 2049-12-31 written YYYY-MM-DD. Text that is not
    is refused with a hint of what the field takes, and the processor keeps
    what it had. A value entered also selects what it is for (Fixed or Date),
    so that what the user typed is what is sent. Escape puts a field back and
    closes the panel.

    Tab stays within the panel while it is open, and every control in it is
    read by assistive technology with its own title.
*/
class UserBitsPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 300;
    static constexpr int panelHeight = 164;

    explicit UserBitsPanel (GeneratorProcessor&);
    ~UserBitsPanel() override;

    /** Shows the processor's digits and date in the fields the user is neither
        editing nor putting right; the window calls it every tick while the
        panel shows.
    */
    void refresh();

    /** Shows the panel afresh: the processor's values, no refusal, and the
        focus on the first control.
    */
    void open();

    /** Hides the panel; onClose is told. */
    void close();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    std::function<void()> onClose;

    juce::ComboBox modeBox;
    juce::TextEditor digitsField;
    juce::TextEditor dateField;

    /** What the fields take, or why the last text was refused. */
    juce::Label hintLabel;
    juce::TextButton doneButton;

private:
    /** Return enters a field's text; leaving the field enters it only when the
        user changed it, so that Tab passes through without selecting anything.
    */
    enum class Entry
    {
        returnKey,
        leavingField
    };

    void commitDigits (Entry);
    void commitDate (Entry);
    void showPlainHintUnlessRefused();
    void selectMode (int choice);
    void showHint (const juce::String& text, bool refusal);

    GeneratorProcessor& processorRef;
    juce::Label titleLabel, digitsLabel, dateLabel;

    // A field whose text was refused keeps it, to be put right, until the
    // user enters a valid one or the panel opens again.
    bool digitsRefused = false, dateRefused = false;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserBitsPanel)
};
