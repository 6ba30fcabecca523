/*
 * Lets the user choose how user bits are sent and type the fixed digits or the date they carry.
 * The mode box is tied to the host parameter by an attachment, while the two text fields read and
 * write values held by the processor. Return or loss of focus commits a field: the text is parsed,
 * stored, rewritten in its standard form, and the matching mode is selected. A refused entry sets
 * that field's flag, which keeps the typed text in place and the hint from turning plain until an
 * accepted entry, Escape in that field or reopening clears it.
 */
#include "UserBitsPanel.h"

#include "engine/UserBitsText.h"

namespace
{
    const juce::Colour panelFill (0xff16264a);
    const juce::Colour panelRim (0xfff49932);
    const juce::Colour fieldFill (0xff0c132a);
    const juce::Colour plainHint (0xff8ea7c1);
    const juce::Colour refusalHint (0xffff766d);

    constexpr const char* plainHintText = "DIGITS 0-9 A-F  |  DATE YYYY-MM-DD, 1950-2049";

    // Must run before the field gets its text: a JUCE text editor applies its font and text colour
    // to text added afterwards.
    void styleField (juce::TextEditor& field)
    {
        field.setFont (juce::Font (15.0f));
        field.setJustification (juce::Justification::centredLeft);
        field.setColour (juce::TextEditor::backgroundColourId, fieldFill);
        field.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffcf39));
        field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff466a8d));
        field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white);
        field.setSelectAllWhenFocused (true);
    }

    void styleLabel (juce::Label& label, const juce::String& text, juce::Font font)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centredLeft);
    }

} // namespace

//==============================================================================
UserBitsPanel::UserBitsPanel (GeneratorProcessor& p) : processorRef (p)
{
    setWantsKeyboardFocus (false);
    // Tab moves among the panel's own controls and does not wander into the window behind.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle ("User bits settings");

    styleLabel (titleLabel, "USER BITS", juce::Font (16.0f, juce::Font::bold));
    styleLabel (digitsLabel, "DIGITS", juce::Font (14.0f, juce::Font::bold));
    styleLabel (dateLabel, "DATE", juce::Font (14.0f, juce::Font::bold));

    for (auto* label : {&titleLabel, &digitsLabel, &dateLabel})
        addAndMakeVisible (*label);

    // Item ids start at 1 because JUCE keeps 0 for "nothing selected". The attachment matches
    // items to the parameter by position, so their order must follow the parameter's choices, and
    // they must exist before it is created, since it sets the selection at once.
    modeBox.addItem ("OFF", 1);
    modeBox.addItem ("FIXED DIGITS", 2);
    modeBox.addItem ("DATE", 3);
    modeBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1f304f));
    modeBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);

    if (auto* parameter = p.parameters.getParameter (ParamIds::userBits))
        modeBox.setTitle (parameter->getName (128));

    // JUCE announces a combo box by its selected item, so the name goes into
    // the description as well.
    modeBox.setDescription (modeBox.getTitle());
    addAndMakeVisible (modeBox);
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        p.parameters, ParamIds::userBits, modeBox);

    styleField (digitsField);
    digitsField.setTitle ("Fixed user bits");
    digitsField.setDescription ("Eight hexadecimal digits, 0 to 9 and A to F");
    digitsField.setTextToShowWhenEmpty ("0123ABCD", plainHint);
    digitsField.onReturnKey = [this] { commitDigits (Entry::returnKey); };
    digitsField.onFocusLost = [this] { commitDigits (Entry::leavingField); };
    // Puts the stored digits back before closing. Hiding the panel takes the focus away, and the
    // commit that follows then finds unchanged text and does nothing.
    digitsField.onEscapeKey = [this]
    {
        digitsRefused = false;
        digitsField.setText (formatUserBits (processorRef.getFixedUserBits()), false);
        showPlainHintUnlessRefused();
        close();
    };
    addAndMakeVisible (digitsField);

    styleField (dateField);
    dateField.setTitle ("User bits date");
    dateField.setDescription ("A day from 1950-01-01 to 2049-12-31, written YYYY-MM-DD");
    dateField.setTextToShowWhenEmpty ("2024-03-15", plainHint);
    dateField.onReturnKey = [this] { commitDate (Entry::returnKey); };
    dateField.onFocusLost = [this] { commitDate (Entry::leavingField); };
    dateField.onEscapeKey = [this]
    {
        dateRefused = false;
        dateField.setText (formatCalendarDate (processorRef.getUserBitsDate()), false);
        showPlainHintUnlessRefused();
        close();
    };
    addAndMakeVisible (dateField);

    hintLabel.setFont (juce::Font (12.0f));
    hintLabel.setJustificationType (juce::Justification::centredLeft);
    // Long refusal messages are squeezed to as little as 80% of their width before being cut
    // short.
    hintLabel.setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (hintLabel);

    doneButton.setButtonText ("DONE");
    doneButton.setTitle ("Close the user bits settings");
    doneButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xfff49932));
    doneButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff0d182e));
    doneButton.onClick = [this] { close(); };
    addAndMakeVisible (doneButton);

    showHint (plainHintText, false);
    setSize (panelWidth, panelHeight);
    refresh();
}

UserBitsPanel::~UserBitsPanel() = default;

//==============================================================================
void UserBitsPanel::refresh()
{
    // Text being typed, or refused and awaiting correction, is not overwritten by the stored
    // value.
    if (!digitsRefused && !digitsField.hasKeyboardFocus (true))
        digitsField.setText (formatUserBits (processorRef.getFixedUserBits()), false);

    if (!dateRefused && !dateField.hasKeyboardFocus (true))
        dateField.setText (formatCalendarDate (processorRef.getUserBitsDate()), false);
}

void UserBitsPanel::open()
{
    // The flags are cleared first, as refresh() would otherwise leave an old refused entry in its
    // field.
    digitsRefused = dateRefused = false;
    showHint (plainHintText, false);
    setVisible (true);
    refresh();

    // JUCE can give focus only to a component that is on screen, which also depends on its
    // parents.
    if (isShowing())
        modeBox.grabKeyboardFocus();
}

void UserBitsPanel::close()
{
    setVisible (false);

    if (onClose != nullptr)
        onClose();
}

//==============================================================================
void UserBitsPanel::commitDigits (Entry entry)
{
    const auto text = digitsField.getText().trim();

    // Passing through the field without a change must not switch the mode: with OFF selected,
    // tabbing past the stored digits leaves OFF. Return on the same text goes on and selects the
    // fixed mode.
    if (entry == Entry::leavingField && text == formatUserBits (processorRef.getFixedUserBits()))
        return;

    uint32_t bits = 0;

    // The length is checked first, so "123" or an empty field is refused, not padded with zeros.
    if (text.length() == 8 && readUserBits (text, bits))
    {
        digitsRefused = false;
        // The digits are stored before the mode changes, so the fixed mode does not start with the
        // previous ones.
        processorRef.setFixedUserBits (bits);
        digitsField.setText (formatUserBits (bits), false);
        selectMode (UserBitsChoice::fixed);
        showPlainHintUnlessRefused();
        return;
    }

    // The processor's digits and the mode stay as they were; only the field keeps the refused
    // text.
    digitsRefused = true;
    showHint ("\"" + text + "\" refused: type eight hexadecimal digits, 0-9 and A-F", true);
}

void UserBitsPanel::commitDate (Entry entry)
{
    const auto text = dateField.getText().trim();

    if (entry == Entry::leavingField && text == formatCalendarDate (processorRef.getUserBitsDate()))
        return;

    CalendarDate date;

    // The date is read first and checked afterwards, so both must succeed before anything is
    // stored.
    if (readCalendarDate (text, date) && isValidCalendarDate (date))
    {
        dateRefused = false;
        processorRef.setUserBitsDate (date);
        dateField.setText (formatCalendarDate (date), false);
        selectMode (UserBitsChoice::date);
        showPlainHintUnlessRefused();
        return;
    }

    dateRefused = true;
    showHint ("\"" + text + "\" refused: type a real day, YYYY-MM-DD, 1950 to 2049", true);
}

// One hint line serves both fields, so accepting one entry leaves the warning up while the other
// is still refused.
void UserBitsPanel::showPlainHintUnlessRefused()
{
    if (!digitsRefused && !dateRefused)
        showHint (plainHintText, false);
}

void UserBitsPanel::selectMode (int choice)
{
    auto* parameter = processorRef.parameters.getParameter (ParamIds::userBits);

    if (parameter == nullptr)
        return;

    // The host takes parameter values scaled to 0..1, so the choice number is converted before it
    // is compared or set.
    const auto value = parameter->convertTo0to1 ((float)choice);

    // Committing again in the same mode sends the host nothing. A real change is wrapped in a
    // gesture, so the host sees it as one complete edit, and the attachment then updates the mode
    // box.
    if (parameter->getValue() != value)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

void UserBitsPanel::showHint (const juce::String& text, bool refusal)
{
    hintLabel.setText (text, juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, refusal ? refusalHint : plainHint);
}

//==============================================================================
bool UserBitsPanel::keyPressed (const juce::KeyPress& key)
{
    // Gets Escape when the focused control has not used it, as on the mode box or the button.
    // Other keys return false and pass on to the parent.
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    return false;
}

void UserBitsPanel::paint (juce::Graphics& g)
{
    // The 2-pixel rim is centred on its outline, so an inset of 1 keeps its outer half inside the
    // panel.
    const auto frame = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (panelFill);
    g.fillRoundedRectangle (frame, 10.0f);
    g.setColour (panelRim);
    g.drawRoundedRectangle (frame, 10.0f, 2.0f);
}

void UserBitsPanel::resized()
{
    // Rows are 32 pixels apart (10, 42, 74). The fields and the button share a right edge: 132 +
    // 156 = 208 + 80 = 288.
    titleLabel.setBounds (12, 10, 118, 24);
    modeBox.setBounds (132, 10, 156, 24);
    digitsLabel.setBounds (12, 42, 118, 24);
    digitsField.setBounds (132, 42, 156, 24);
    dateLabel.setBounds (12, 74, 118, 24);
    dateField.setBounds (132, 74, 156, 24);
    hintLabel.setBounds (8, 102, 284, 24);
    doneButton.setBounds (208, 132, 80, 24);
}
