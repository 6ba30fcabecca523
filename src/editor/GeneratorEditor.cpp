#include "GeneratorEditor.h"

#include "BinaryData.h"
#include "ClockHand.h"
#include "engine/Timecode.h"

namespace
{
    const char* const pointInIds[] = { ParamIds::hours, ParamIds::minutes, ParamIds::seconds, ParamIds::frames };

    constexpr const char* presetsButtonShownText = "PRESETS 1-127  -";
    constexpr const char* presetsButtonHiddenText = "PRESETS 1-127  +";

    constexpr double clockCentreX = 218.0;
    constexpr double clockCentreY = 265.0;

    juce::Font boldFont (float height)
    {
        return { height, juce::Font::bold };
    }

    /** The title that screen readers announce: the bound parameter's own name. */
    void setTitleFromParameter (juce::Component& control, juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        if (auto* parameter = tree.getParameter (id))
            control.setTitle (parameter->getName (128));
    }
}

//==============================================================================
GeneratorEditor::GeneratorEditor (GeneratorProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      runAttachment (p.parameters, ParamIds::run, runButton)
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
    rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, ParamIds::rateExpect, rateBox);

    logoImage = juce::ImageCache::getFromMemory (BinaryData::tovi_png, BinaryData::tovi_pngSize);

    for (int k = 0; k < tilesPerPage; ++k)
    {
        auto& tile = presetTiles[(size_t) k];
        tile = std::make_unique<PresetMiniClock> (k + 1);
        tile->onSelect = [this] (int n) { selectPreset (n); };
        tile->onSave = [this] (int n)
        {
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

    for (int k = 0; k < tilesPerPage; ++k)
        presetTiles[(size_t) k]->setBounds (9 + 111 * k, 527, 107, 135);

    refreshPresetPage();
}

//==============================================================================
int GeneratorEditor::readCurrentPreset() const
{
    const auto* raw = processorRef.parameters.getRawParameterValue (ParamIds::preset);
    return raw != nullptr ? juce::jlimit (0, PresetRange::numSlots, truncatedParameterValue (*raw)) : 0;
}

int GeneratorEditor::presetOfTile (int tileIndex) const noexcept
{
    return currentPage * tilesPerPage + tileIndex + 1;
}

void GeneratorEditor::selectPreset (int presetNumber)
{
    if (readCurrentPreset() != presetNumber)
    {
        if (auto* parameter = processorRef.parameters.getParameter (ParamIds::preset))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) presetNumber));
            parameter->endChangeGesture();
        }
    }

    lastSeenPreset = presetNumber;
}

void GeneratorEditor::refreshPresetPage()
{
    pageBox.setVisible (presetsVisible);
    prevPageButton.setVisible (presetsVisible);
    nextPageButton.setVisible (presetsVisible);

    pageBox.setSelectedId (currentPage + 1, juce::dontSendNotification);
    prevPageButton.setEnabled (currentPage > 0);
    nextPageButton.setEnabled (currentPage < numPages - 1);

    for (int k = 0; k < tilesPerPage; ++k)
    {
        auto& tile = *presetTiles[(size_t) k];
        const auto n = presetOfTile (k);
        const bool hasSlot = n <= PresetRange::numSlots;

        tile.setVisible (presetsVisible && hasSlot);

        if (tile.presetNumber != n)
        {
            tile.presetNumber = n;
            tile.slotFrameNumber = -1;
            tile.isActive = false;
            tile.repaint();
        }

        if (hasSlot)
        {
            const auto slot = processorRef.readPresetSlot (n);
            const bool active = readCurrentPreset() == n;

            if (slot != tile.slotFrameNumber || active != tile.isActive)
            {
                tile.slotFrameNumber = slot;
                tile.isActive = active;
                tile.repaint();
            }
        }
    }

    repaint();
}

void GeneratorEditor::timerCallback()
{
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

    for (int k = 0; k < tilesPerPage; ++k)
    {
        const auto n = presetOfTile (k);

        if (n > PresetRange::numSlots)
            continue;

        auto& tile = *presetTiles[(size_t) k];
        const auto slot = processorRef.readPresetSlot (n);
        const bool active = preset == n;

        if (slot != tile.slotFrameNumber || active != tile.isActive)
        {
            tile.slotFrameNumber = slot;
            tile.isActive = active;
            tile.repaint();
        }
    }

    repaint();
}

//==============================================================================
void GeneratorEditor::showPage (int page)
{
    const auto clamped = juce::jlimit (0, numPages - 1, page);

    if (clamped != currentPage)
    {
        currentPage = clamped;
        refreshPresetPage();
    }
}

void GeneratorEditor::togglePresetArea()
{
    presetsVisible = ! presetsVisible;
    presetsButton.setButtonText (presetsVisible ? presetsButtonShownText : presetsButtonHiddenText);
    setSize (windowWidth, presetsVisible ? heightWithPresets : heightWithoutPresets);
    refreshPresetPage();
}

void GeneratorEditor::userEditStarted (size_t sliderIndex)
{
    ++userEditDepth[sliderIndex];
    selectPreset (0);
}

void GeneratorEditor::userEditEnded (size_t sliderIndex)
{
    userEditDepth[sliderIndex] = juce::jmax (0, userEditDepth[sliderIndex] - 1);
}

void GeneratorEditor::pointInValueChanged (size_t sliderIndex)
{
    if (userEditDepth[sliderIndex] > 0 && readCurrentPreset() > 0)
        selectPreset (0);
}

//==============================================================================
void GeneratorEditor::paint (juce::Graphics& g)
{
    auto& tree = processorRef.parameters;
    const auto readInt = [&tree] (const char* id)
    {
        const auto* raw = tree.getRawParameterValue (id);
        return raw != nullptr ? truncatedParameterValue (*raw) : 0;
    };

    const auto hostRate = processorRef.hostSampleRate.load (std::memory_order_relaxed);
    const auto expectedRate = readInt (ParamIds::rateExpect);
    const bool rateMismatch = (expectedRate == RateExpectChoice::rate44k1 && std::abs (hostRate - 44100.0) > 1.0)
                           || (expectedRate == RateExpectChoice::rate48k && std::abs (hostRate - 48000.0) > 1.0);

    g.fillAll (juce::Colour (0xff0c132a));

    // The stars depend on the size only, so they hold still between repaints.
    const auto width = juce::jmax (1, getWidth());
    const auto height = juce::jmax (1, getHeight());

    for (int i = 0; i < 70; ++i)
    {
        const auto size = (float) (i % 3 + 1);
        g.setColour (juce::Colour (((juce::uint32) (70 + 50 * (i % 3)) << 24) | 0x85c5f6u));
        g.fillEllipse ((float) ((19 + 127 * i) % width), (float) ((33 + 89 * i) % height), size, size);
    }

    if (processorRef.isGenerating.load (std::memory_order_relaxed))
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x9bff2e2c), 76.0f, 66.0f,
                                                 juce::Colour (0x00ff1922), 158.0f, 66.0f,
                                                 true));
        g.fillEllipse (-5.0f, -5.0f, 164.0f, 153.0f);
    }

    // No colour is set for the logo: it takes the opacity of the current fill,
    // faint after the last star while idle, full over the glow while running.
    if (logoImage.isValid())
        g.drawImageWithin (logoImage, 8, 0, 135, 135, juce::RectanglePlacement::centred);

    g.setColour (juce::Colour (0xffff9426));
    g.fillRoundedRectangle (138.0f, 27.0f, 262.0f, 52.0f, 15.0f);

    g.setColour (juce::Colour (0xff0c132a));
    g.setFont (boldFont (23.0f));
    g.drawFittedText ("TOVI SOFTWARE", 145, 33, 246, 38, juce::Justification::centred, 1);

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (boldFont (28.0f));
    g.drawText ("LTC GENERATOR", 433, 32, 446, 41, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (rateMismatch ? 0xffff675f : 0xff6edef1));
    g.setFont (boldFont (15.0f));
    // Not printf: a host may have set a C locale whose decimal point is a comma.
    g.drawFittedText ("HOST " + juce::String (hostRate / 1000.0, 1) + " kHz", 430, 114, 290, 25,
                      juce::Justification::centredLeft, 1);

    const bool standalone = processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    if (rateMismatch || standalone)
    {
        g.setColour (juce::Colour (rateMismatch ? 0xffff766d : 0xff85bdd5));
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (standalone ? "REAL 44.1 / 48 kHz: Options > Audio/MIDI Settings"
                                     : "RATE MISMATCH: change Ableton Audio settings",
                          419, 141, 466, 18, juce::Justification::centredLeft, 1);
    }

    g.setColour (juce::Colour (0xff2d4670));
    g.fillEllipse (54.0f, 101.0f, 328.0f, 328.0f);
    g.setColour (juce::Colour (0xffffbc4f));
    g.fillEllipse (63.0f, 110.0f, 310.0f, 310.0f);
    g.setColour (juce::Colour (0xff121f3a));
    g.fillEllipse (74.0f, 121.0f, 288.0f, 288.0f);

    for (int k = 0; k < 60; ++k)
    {
        const bool major = k % 5 == 0;
        const auto inner = major ? 122.0 : 130.0;
        const auto angle = k * juce::MathConstants<double>::twoPi / 60.0 - juce::MathConstants<double>::halfPi;
        const auto c = std::cos (angle);
        const auto s = std::sin (angle);

        g.setColour (juce::Colour (major ? 0xffffffff : 0xff5380a8));
        g.drawLine ((float) (clockCentreX + inner * c), (float) (clockCentreY + inner * s),
                    (float) (clockCentreX + 140.0 * c), (float) (clockCentreY + 140.0 * s),
                    major ? 3.0f : 1.0f);
    }

    const auto time = processorRef.isGenerating.load (std::memory_order_relaxed)
                          ? timecodeFromFrameNumber (processorRef.displayFrameNumber.load (std::memory_order_relaxed))
                          : processorRef.getTargetTimecode();

    drawClockHand (g, clockCentreX, clockCentreY, ((time.hours % 12) + time.minutes / 60.0) / 12.0,
                   74.0, juce::Colour (0xffff9828), 9.0f);
    drawClockHand (g, clockCentreX, clockCentreY, (time.minutes + time.seconds / 60.0) / 60.0,
                   110.0, juce::Colour (0xff53ddef), 6.0f);
    drawClockHand (g, clockCentreX, clockCentreY, (time.seconds + time.frames / 25.0) / 60.0,
                   128.0, juce::Colour (0xffff497f), 3.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.fillEllipse (210.0f, 257.0f, 16.0f, 16.0f);

    g.setColour (juce::Colour (0xff131e3a));
    g.fillRoundedRectangle (420.0f, 154.0f, 445.0f, 113.0f, 16.0f);

    g.setColour (juce::Colour (0xffffcf39));
    g.setFont (boldFont (49.0f));
    g.drawFittedText (formatTimecode (time), 430, 167, 424, 78, juce::Justification::centred, 1);

    const bool generating = processorRef.isGenerating.load (std::memory_order_relaxed);
    g.setColour (juce::Colour (generating ? 0xff45eca8 : 0xffa8bcd3));
    g.setFont (boldFont (18.0f));
    g.drawText (generating ? "LTC RUNNING" : "READY", 625, 278, 221, 30, juce::Justification::centredRight, true);

    g.setColour (juce::Colour (0xff8ea7c1));
    g.setFont (juce::Font (14.0f));
    g.drawText ("25 FPS = FRAMES 00-24  |  Timecode Preset automation: 0=manual, 1-127=saved",
                400, 451, 488, 25, juce::Justification::centred, true);

    if (presetsVisible)
    {
        g.setColour (juce::Colour (0xfff3aa41));
        g.setFont (boldFont (18.0f));
        g.drawText ("PRESETS  |  SELECT CLOCK  /  SAVE POINT IN", 12, 500, 860, 25, juce::Justification::centred, true);
    }

    const auto preset = juce::jlimit (0, PresetRange::numSlots, readInt (ParamIds::preset));
    g.setColour (juce::Colour (0xff9be0ef));
    g.setFont (boldFont (15.0f));
    g.drawFittedText (preset == 0 ? juce::String ("MANUAL")
                                  : "ACTIVE P" + juce::String (preset) + "  " + formatTimecode (processorRef.getTargetTimecode()),
                      236, 474, 308, 24, juce::Justification::centredRight, 1);
}
