#pragma once

#include "GeneratorSurface.h"
#include "LevelBar.h"
#include "PresetMiniClock.h"
#include "SurfaceState.h"
#include "UserBitsPanel.h"
#include "processor/GeneratorProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

/** The generator's window: a large analog clock and a digital display of the
    running or target time, the Point IN dials, the run switch, the expected
    host rate, the frame rate, the output level, the user bits (a button that
    opens a small panel), and the preset slots as sixteen pages of eight clock
    tiles.

    Runs on the message thread only. It writes into the processor through the
    parameter attachments, through selectPreset(), savePointInToPreset() and
    the user-bits panel, and nothing else.
*/
class GeneratorEditor : public juce::AudioProcessorEditor,
                        private juce::Timer
{
public:
    static constexpr int windowWidth = 900;
    static constexpr int heightWithoutPresets = 500;
    static constexpr int heightWithPresets = 670;
    static constexpr int tilesPerPage = 8;
    static constexpr int numPages = 16;

    explicit GeneratorEditor (GeneratorProcessor&);
    ~GeneratorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One refresh: follows PRESET and the slots, and repaints what changed.
        The timer calls it every 40 ms; it can also be driven without a
        running message loop.
    */
    void tick();

    /** The standalone application says here which audio device it waits for
        while its own is gone, and an empty name once it is back. The window
        shows it in the host line's place.
    */
    void showAwaitedAudioDevice (const juce::String& description);

private:
    SurfaceState readState() const;

    void timerCallback() override;

    /** Sets PRESET to n (0 = manual) as one host gesture, unless it holds n already. */
    void selectPreset (int presetNumber);
    void refreshPresetPage();

    int readCurrentPreset() const;
    int presetOfTile (int tileIndex) const noexcept;
    void showPage (int page);
    void togglePresetArea();

    void repaintChangedSurface();

    /** Brings a tile up to its slot's time at the chosen rate and its selection. */
    void updateTile (PresetMiniClock&, int presetNumber, bool active, const TimecodeFormat&);

    /** RUN has no effect in Timeline mode, and the while-stopped choice none in Notes mode. */
    void refreshModeControls();

    void toggleUserBitsPanel();
    void refreshUserBitsButton();

    void userEditStarted (size_t sliderIndex);
    void userEditEnded (size_t sliderIndex);
    void pointInValueChanged (size_t sliderIndex);

    GeneratorProcessor& processorRef;
    const bool standalone;
    juce::Image logoImage;

    std::array<juce::Slider, 4> timeSliders;
    std::array<juce::Label, 4> timeLabels;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> timeAttachments;

    juce::TextButton runButton;
    juce::AudioProcessorValueTreeState::ButtonAttachment runAttachment;

    juce::ComboBox rateBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rateAttachment;

    std::array<std::unique_ptr<PresetMiniClock>, tilesPerPage> presetTiles;
    juce::TextButton presetsButton;
    juce::TextButton prevPageButton;
    juce::TextButton nextPageButton;
    juce::ComboBox pageBox;

    juce::ComboBox frameRateBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> frameRateAttachment;
    LevelBar levelSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> levelAttachment;
    juce::TextButton userBitsButton;

    /** Beside the frame rate in a host; the standalone application has no
        timeline to follow and shows neither.
    */
    juce::ComboBox modeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
    juce::ComboBox whileStoppedBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> whileStoppedAttachment;

    /** Above every other child while it shows. */
    UserBitsPanel userBitsPanel;

    int currentPage = 0;

    /** The PRESET value (0 ... 127) last observed or set by the editor; -1 until
        the first tick, so that the first tick always refreshes the page.
    */
    int lastSeenPreset = -1;
    bool presetsVisible = false;

    /** Open user edits of each Point IN dial. JUCE brackets every edit a user
        makes (press and drag, wheel, double-click reset, typed value, assistive
        technology) with the slider's drag start and end, and never the updates
        that the attachment passes on from the parameter (opening the window,
        host automation, a restored state). Only changes inside such a bracket
        are the user's own, and only those return the selection to manual.
    */
    std::array<int, 4> userEditDepth {};

    GeneratorSurface surface;

    /** What the window shows, as the last tick read it. A window on screen
        draws this in every repaint, so that parts painted at different moments
        never disagree; each tick repaints where it differs from the processor.
    */
    SurfaceState shownState;

    juce::String awaitedAudioDevice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorEditor)
};
