/*
 * Builds the plug-in's window, binds its controls to the processor's parameters and keeps both in
 * step with a timer. Edits go out through the parameter attachments or selectPreset(); changes
 * made elsewhere come back through tick(), which polls the processor and updates the tiles,
 * buttons and painted surface only where something differs. The preset tiles are a window onto the
 * slots: currentPage decides which preset each tile stands for, and refreshPresetPage() must
 * follow any change of the page or of presetsVisible. shownState holds what the surface last
 * showed, so that a new reading can be turned into the few areas to repaint.
 */
#include "GeneratorEditor.h"

#include "BinaryData.h"
#include "SurfaceDrawing.h"
#include "WindowBuffer.h"
#include "engine/TimecodeCounting.h"
#include "engine/UserBitsText.h"

#include <utility>

namespace
{
    // The position in this array is also the index into timeSliders, timeLabels and userEditDepth,
    // so the order here decides which knob drives which parameter. The IDs double as the label
    // texts.
    const char* const pointInIds[] = { ParamIds::hours, ParamIds::minutes, ParamIds::seconds, ParamIds::frames };

    constexpr const char* presetsButtonShownText = "PRESETS 1-127  -";
    constexpr const char* presetsButtonHiddenText = "PRESETS 1-127  +";

    /** The title that screen readers announce: the bound parameter's own name. */
    void setTitleFromParameter (juce::Component& control, juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        // The lookup gives null for an ID the tree does not hold; the control then keeps the title
        // it had.
        if (auto* parameter = tree.getParameter (id))
            control.setTitle (parameter->getName (128));
    }
}

//==============================================================================
GeneratorEditor::GeneratorEditor (GeneratorProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      standalone (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone),
      runAttachment (p.parameters, ParamIds::run, runButton),
      userBitsPanel (p)
{
    auto& tree = processorRef.parameters;

    for (size_t i = 0; i < timeSliders.size(); ++i)
    {
        auto& slider = timeSliders[i];
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 24);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff972a));
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffcf39));
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
        slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff1a1f3b));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        addAndMakeVisible (slider);

        // The index is captured by value, since the callbacks run long after the loop has ended.
        // Start and end of a drag bracket the value changes, which lets pointInValueChanged() tell
        // the user's edits from values set by the attachment.
        slider.onDragStart = [this, i] { userEditStarted (i); };
        slider.onDragEnd = [this, i] { userEditEnded (i); };
        slider.onValueChange = [this, i] { pointInValueChanged (i); };

        auto& label = timeLabels[i];
        label.setText (pointInIds[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        addAndMakeVisible (label);

        timeAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, pointInIds[i], slider));
        setTitleFromParameter (slider, tree, pointInIds[i]);
    }

    runButton.setButtonText ("RUN / STOP");
    // The attachment writes the button's toggle state to the parameter. Without this, a click
    // would leave that state as it was and RUN would not change.
    runButton.setClickingTogglesState (true);
    runButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xfff2942b));
    runButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff45d396));
    runButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff0b142a));
    runButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff0b142a));
    setTitleFromParameter (runButton, tree, ParamIds::run);
    addAndMakeVisible (runButton);

    rateBox.addItem ("AUTO", 1);
    rateBox.addItem ("44.1 kHz", 2);
    rateBox.addItem ("48 kHz", 3);
    rateBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1f304f));
    rateBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    setTitleFromParameter (rateBox, tree, ParamIds::rateExpect);
    // JUCE announces a combo box by its selected item, so the name goes into
    // the description as well.
    rateBox.setDescription (rateBox.getTitle());
    addAndMakeVisible (rateBox);
    // The attachment spreads the parameter's range over the items by position, so the items have
    // to be in the box before it is made, and in the order of the parameter's choices.
    rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ParamIds::rateExpect, rateBox);

    logoImage = juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize);

    for (int k = 0; k < tilesPerPage; ++k)
    {
        auto& tile = presetTiles[(size_t) k];
        tile = std::make_unique<PresetMiniClock> (k + 1);
        tile->onSelect = [this] (int n) { selectPreset (n); };
        tile->onSave = [this] (int n)
        {
            // Stored first, then selected. If the slot is already the current preset,
            // selectPreset() sends no parameter change, and the tile picks up the new time at the
            // next tick.
            processorRef.savePointInToPreset (n);
            selectPreset (n);
        };
        addAndMakeVisible (*tile);
    }

    presetsButton.setButtonText (presetsButtonHiddenText);
    presetsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xfff49932));
    presetsButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff0d182e));
    presetsButton.onClick = [this] { togglePresetArea(); };
    addAndMakeVisible (presetsButton);

    prevPageButton.setButtonText ("<");
    nextPageButton.setButtonText (">");
    prevPageButton.setTitle ("Previous preset page");
    nextPageButton.setTitle ("Next preset page");

    for (auto* button : { &prevPageButton, &nextPageButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2b4974));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
        addAndMakeVisible (*button);
    }

    // No check for the first or last page is needed here, because showPage() limits the number it
    // is given.
    prevPageButton.onClick = [this] { showPage (currentPage - 1); };
    nextPageButton.onClick = [this] { showPage (currentPage + 1); };

    for (int n = 1; n <= numPages; ++n)
        pageBox.addItem ("PAGE " + juce::String (n) + " / " + juce::String (numPages), n);

    pageBox.setSelectedId (1, juce::dontSendNotification);
    // No selection reads as ID 0, which is page 1 as well.
    pageBox.onChange = [this] { showPage (pageBox.getSelectedId() - 1); };
    pageBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1a2c4e));
    pageBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    pageBox.setDescription ("Preset page");
    addAndMakeVisible (pageBox);

    // The controls of the frame format come after those above, so that the
    // order of the others stays as it was.
    for (int choice = 0; choice < FrameRateChoice::numChoices; ++choice)
        frameRateBox.addItem (SurfaceDrawing::frameRateText (FrameRateChoice::timecodeFormat (choice)), choice + 1);

    frameRateBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1f304f));
    frameRateBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    setTitleFromParameter (frameRateBox, tree, ParamIds::frameRate);
    frameRateBox.setDescription (frameRateBox.getTitle());
    addAndMakeVisible (frameRateBox);
    frameRateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        tree, ParamIds::frameRate, frameRateBox);

    setTitleFromParameter (levelSlider, tree, ParamIds::level);
    addAndMakeVisible (levelSlider);
    // Attaching gives the slider the parameter's own text functions. It has to come before the
    // function below is set, which captures the one installed here and puts the name in front of
    // it.
    levelAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIds::level, levelSlider);

    // The bar names itself; the parameter's own text ("-6.0 dB") follows, and
    // typed text is read by the parameter, which skips the name.
    levelSlider.textFromValueFunction = [parameterText = levelSlider.textFromValueFunction] (double value)
    { return "LEVEL  " + parameterText (value); };
    // The text on show was made by the earlier function; this has the slider form it again with
    // the name.
    levelSlider.updateText();

    userBitsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2b4974));
    userBitsButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    setTitleFromParameter (userBitsButton, tree, ParamIds::userBits);
    userBitsButton.onClick = [this] { toggleUserBitsPanel(); };
    addAndMakeVisible (userBitsButton);
    refreshUserBitsButton();

    // After the controls above, so that their order stays as it was, and
    // below the user-bits panel.
    modeBox.addItem ("NOTES", ModeChoice::notes + 1);
    modeBox.addItem ("TIMELINE", ModeChoice::timeline + 1);
    // A combo box keeps ID 0 for "nothing selected", so each choice is entered as its value plus
    // one.
    whileStoppedBox.addItem ("STOP: SILENT", WhileStoppedChoice::silent + 1);
    whileStoppedBox.addItem ("STOP: STILL FRAME", WhileStoppedChoice::stillFrame + 1);

    for (auto [box, id] : {std::pair{&modeBox, ParamIds::mode}, std::pair{&whileStoppedBox, ParamIds::whileStopped}})
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1f304f));
        box->setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
        setTitleFromParameter (*box, tree, id);
        box->setDescription (box->getTitle());
        addChildComponent (*box);
        // In the application the two boxes stay hidden, and they get no attachment below, so they
        // can neither show nor change the stored choices.
        box->setVisible (!standalone);
    }

    // The application keeps MODE and STOPPED in its state as a host left them.
    if (!standalone)
    {
        modeAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ParamIds::mode, modeBox);
        whileStoppedAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            tree, ParamIds::whileStopped, whileStoppedBox);
    }

    refreshModeControls();

    addChildComponent (userBitsPanel);
    userBitsPanel.onClose = [this]
    {
        // JUCE expects a component to be on screen when it takes the keyboard focus, and the panel
        // could be closed while the window is not showing.
        if (userBitsButton.isShowing())
            userBitsButton.grabKeyboardFocus();
    };

    // The surface covers every pixel, so nothing behind the window needs
    // painting; and the window keeps its own pixels (see WindowBuffer).
    setOpaque (true);
    // The component takes ownership of the object and deletes it, so nothing here may keep or free
    // the pointer.
    setCachedComponentImage (new WindowBuffer (*this));
    // Gives the first tick something to compare with; only what changes after this point is then
    // marked for repainting.
    shownState = readState();

    // Setting the size calls resized() at once, which places every control and refreshes the
    // tiles. All the tiles must therefore exist by now, as they are reached through their pointers
    // without a check.
    setSize (windowWidth, heightWithoutPresets);
    refreshPresetPage();
    startTimer (40);
}

GeneratorEditor::~GeneratorEditor() = default;

//==============================================================================
void GeneratorEditor::resized()
{
    for (int i = 0; i < 4; ++i)
    {
        // Four columns 112 pixels apart and 105 wide, which leaves gaps of 7: they start at 420,
        // 532, 644 and 756, and the last one ends at 861.
        const auto x = 420 + 112 * i;
        timeLabels[(size_t) i].setBounds (x, 310, 105, 26);
        timeSliders[(size_t) i].setBounds (x, 335, 105, 115);
    }

    runButton.setBounds (440, 277, 180, 32);
    rateBox.setBounds (730, 113, 132, 28);
    presetsButton.setBounds (16, 471, 210, 27);
    prevPageButton.setBounds (552, 479, 40, 27);
    pageBox.setBounds (605, 479, 190, 27);
    nextPageButton.setBounds (808, 479, 40, 27);

    // In the header beside the expected-rate box, and in the free strip below
    // the clock above the PRESETS button, with the user-bits panel opening
    // above its button.
    frameRateBox.setBounds (430, 80, 112, 26);
    modeBox.setBounds (552, 80, 120, 26);
    whileStoppedBox.setBounds (682, 80, 180, 26);
    levelSlider.setBounds (16, 438, 210, 27);
    userBitsButton.setBounds (236, 438, 160, 27);
    // The y position is worked out from the panel's height so that its bottom edge stays at 432,
    // six pixels above the button, whatever that height is.
    userBitsPanel.setBounds (16, 438 - 6 - UserBitsPanel::panelHeight, UserBitsPanel::panelWidth,
                             UserBitsPanel::panelHeight);

    for (int k = 0; k < tilesPerPage; ++k)
        presetTiles[(size_t) k]->setBounds (9 + 111 * k, 527, 107, 135);

    refreshPresetPage();
}

//==============================================================================
int GeneratorEditor::readCurrentPreset() const
{
    const auto* raw = processorRef.parameters.getRawParameterValue (ParamIds::preset);
    // 0 stands for no preset. A missing parameter reads as 0 too, and the limit keeps any other
    // value within the slots that exist.
    return raw != nullptr ? juce::jlimit (0, PresetRange::numSlots, truncatedParameterValue (*raw)) : 0;
}

int GeneratorEditor::presetOfTile (int tileIndex) const noexcept
{
    // Tiles count from 0 and presets from 1: tile 0 of page 0 is preset 1, and tile 0 of page 1 is
    // preset tilesPerPage + 1. On the last page the result can exceed the number of slots, so
    // callers compare it with PresetRange::numSlots before reading a slot. tick() does the reverse
    // when it finds the page of a preset.
    return currentPage * tilesPerPage + tileIndex + 1;
}

void GeneratorEditor::selectPreset (int presetNumber)
{
    // Choosing the preset that is already current sends nothing, so the host sees no gesture
    // without a change.
    if (readCurrentPreset() != presetNumber)
    {
        if (auto* parameter = processorRef.parameters.getParameter (ParamIds::preset))
        {
            // The begin and end calls mark this as one complete user action, which hosts rely on
            // when they record automation.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) presetNumber));
            parameter->endChangeGesture();
        }
    }

    // Noted here so that tick() does not take this for a selection made elsewhere and turn the
    // page. The tile's active mark is still updated, by the loop that tick() runs every time.
    lastSeenPreset = presetNumber;
}

void GeneratorEditor::refreshPresetPage()
{
    pageBox.setVisible (presetsVisible);
    prevPageButton.setVisible (presetsVisible);
    nextPageButton.setVisible (presetsVisible);

    // Set without notification, because onChange would call showPage() from inside the refresh.
    pageBox.setSelectedId (currentPage + 1, juce::dontSendNotification);
    prevPageButton.setEnabled (currentPage > 0);
    nextPageButton.setEnabled (currentPage < numPages - 1);

    const auto format = processorRef.getTimecodeFormat();

    for (int k = 0; k < tilesPerPage; ++k)
    {
        auto& tile = *presetTiles[(size_t) k];
        const auto n = presetOfTile (k);
        // The last page may have more tiles than presets left; the surplus ones are hidden and
        // never look up a slot.
        const bool hasSlot = n <= PresetRange::numSlots;

        tile.setVisible (presetsVisible && hasSlot);

        // The tile now stands for another preset, so what it remembers of the old one is dropped.
        // The value -1 is also what updateTile() uses for a slot with no label; a tile past the
        // last slot is not updated further and keeps it.
        if (tile.presetNumber != n)
        {
            tile.presetNumber = n;
            tile.slotFrameNumber = -1;
            tile.isActive = false;
            tile.repaint();
        }

        if (hasSlot)
            updateTile (tile, n, readCurrentPreset() == n, format);
    }
}

void GeneratorEditor::updateTile (PresetMiniClock& tile, int presetNumber, bool active, const TimecodeFormat& format)
{
    Timecode label;
    // The stored label is first converted to the current format and then to a frame number, so the
    // same slot can give another number when the frame rate changes. The label is used only if the
    // read succeeded; otherwise the slot counts as -1.
    const auto slot = processorRef.readPresetLabel (presetNumber, label)
                          ? frameNumberFromTimecode (timecodeAtRate (label, format), format)
                          : -1;

    // This runs for the tiles on every tick, so a repaint is asked for only on a real difference.
    // The format is compared as well as the number, since an empty slot gives -1 at every rate.
    if (slot != tile.slotFrameNumber || format != tile.format || active != tile.isActive)
    {
        tile.slotFrameNumber = slot;
        tile.format = format;
        tile.isActive = active;
        tile.repaint();
    }
}

void GeneratorEditor::timerCallback() { tick(); }

void GeneratorEditor::tick()
{
    // Read once, so that the page logic and the tile loop below work from the same value.
    const auto preset = readCurrentPreset();

    if (preset != lastSeenPreset)
    {
        lastSeenPreset = preset;

        // A selection made elsewhere (host automation, a restored state) brings
        // its page into view; the editor's own selections never move the page.
        if (presetsVisible && preset > 0)
            currentPage = (preset - 1) / tilesPerPage;

        refreshPresetPage();
    }

    const auto format = processorRef.getTimecodeFormat();

    // Needed even when the preset has not changed: a slot may have been saved or the frame rate
    // switched since the last tick.
    for (int k = 0; k < tilesPerPage; ++k)
    {
        const auto n = presetOfTile (k);

        if (n <= PresetRange::numSlots)
            updateTile (*presetTiles[(size_t) k], n, preset == n, format);
    }

    refreshUserBitsButton();
    refreshModeControls();

    if (userBitsPanel.isVisible())
        userBitsPanel.refresh();

    repaintChangedSurface();
}

//==============================================================================
void GeneratorEditor::refreshModeControls()
{
    const auto* raw = processorRef.parameters.getRawParameterValue (ParamIds::mode);
    // The application always counts as being in NOTES mode here, even if its stored state says
    // TIMELINE, because it has no box to change that and RUN must stay usable.
    const bool timeline = !standalone && raw != nullptr && truncatedParameterValue (*raw) == ModeChoice::timeline;

    // The two controls are opposites: RUN works only outside TIMELINE mode, and the choice for a
    // stopped timeline only within it.
    runButton.setEnabled (!timeline);
    whileStoppedBox.setEnabled (timeline);
}

void GeneratorEditor::toggleUserBitsPanel()
{
    if (userBitsPanel.isVisible())
        userBitsPanel.close();
    else
        userBitsPanel.open();
}

void GeneratorEditor::refreshUserBitsButton()
{
    const auto* raw = processorRef.parameters.getRawParameterValue (ParamIds::userBits);
    // A missing parameter reads as off, and so does any value other than fixed or date in the text
    // below.
    const auto choice = raw != nullptr ? truncatedParameterValue (*raw) : UserBitsChoice::off;

    const auto text = choice == UserBitsChoice::fixed ? "USER BITS  " + formatUserBits (processorRef.getFixedUserBits())
                      : choice == UserBitsChoice::date ? "DATE  " + formatCalendarDate (processorRef.getUserBitsDate())
                                                       : juce::String ("USER BITS  OFF");

    // The button's own text serves as the record of what was last shown, so a tick without a
    // change leaves both the button and its description alone.
    if (text != userBitsButton.getButtonText())
    {
        userBitsButton.setButtonText (text);
        // The title names the control; what it is set to is read after it.
        userBitsButton.setDescription (text);
    }
}

SurfaceState GeneratorEditor::readState() const
{
    auto state = readSurfaceState (processorRef);
    // This text belongs to the editor and not to the processor, so it is added to each reading;
    // otherwise the next comparison would see it vanish.
    state.awaitedAudioDevice = awaitedAudioDevice;
    return state;
}

void GeneratorEditor::showAwaitedAudioDevice (const juce::String& description)
{
    awaitedAudioDevice = description;
    // Shows the change at once instead of at the next tick.
    repaintChangedSurface();
}

void GeneratorEditor::repaintChangedSurface()
{
    const auto now = readState();

    for (const auto& area : GeneratorSurface::areasThatDiffer (shownState, now))
        repaint (area);

    // repaint() only marks areas, and the painting follows later from the message loop, when
    // shownState already holds the new reading. Since paint() draws from that copy while the
    // window is on screen, areas repainted at different times still agree with each other. Without
    // this line the same areas would be marked again on every tick.
    shownState = now;
}

//==============================================================================
void GeneratorEditor::showPage (int page)
{
    // Takes any number: -1, from the first page's back step or a page box with no selection,
    // becomes 0, and numPages becomes numPages - 1.
    const auto clamped = juce::jlimit (0, numPages - 1, page);

    if (clamped != currentPage)
    {
        currentPage = clamped;
        refreshPresetPage();
    }
}

void GeneratorEditor::togglePresetArea()
{
    // Flipped before the size is set, because setSize() leads through resized() to
    // refreshPresetPage(), which reads this flag to show or hide the tiles.
    presetsVisible = ! presetsVisible;
    presetsButton.setButtonText (presetsVisible ? presetsButtonShownText : presetsButtonHiddenText);
    setSize (windowWidth, presetsVisible ? heightWithPresets : heightWithoutPresets);
    refreshPresetPage();
}

void GeneratorEditor::userEditStarted (size_t sliderIndex)
{
    // Raised before the first value of the drag arrives, so that pointInValueChanged() counts that
    // value as the user's.
    ++userEditDepth[sliderIndex];
    // Taking hold of a knob releases the preset, as the time is then no longer the one stored in
    // the slot.
    selectPreset (0);
}

void GeneratorEditor::userEditEnded (size_t sliderIndex)
{
    // Never goes below 0. At -1 the next drag would only bring the count back to 0, and its value
    // changes would not be taken for the user's.
    userEditDepth[sliderIndex] = juce::jmax (0, userEditDepth[sliderIndex] - 1);
}

void GeneratorEditor::pointInValueChanged (size_t sliderIndex)
{
    // Values that arrive outside a drag, such as automation, leave the preset selected. If a
    // preset is selected from elsewhere during a drag, the knob's next movement releases it again.
    if (userEditDepth[sliderIndex] > 0 && readCurrentPreset() > 0)
        selectPreset (0);
}

//==============================================================================
void GeneratorEditor::paint (juce::Graphics& g)
{
    // A picture taken of a window that is not on screen has no earlier repaints
    // to agree with: it shows the processor as it is now.
    surface.paint (g, getPeer() != nullptr ? shownState : readState(),
                   {getWidth(), getHeight(), presetsVisible, logoImage});
}
