#pragma once

#include "ParameterLayout.h"
#include "engine/LtcGenerator.h"
#include "engine/SmpteDate.h"
#include "engine/TimelineLtcStream.h"
#include "engine/Timecode.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The LTC generator plug-in.

    In Notes mode the audio thread decides in every block whether LTC runs
    (the RUN switch or a held MIDI note) and from which time (a selected
    preset slot, else the Point IN parameters) and renders it between MIDI
    events. In Timeline mode it sends the timeline's LTC stream at the play
    head's position instead, the target time at the timeline's origin. Either
    way it publishes what the editor shows through atomics, takes no lock
    and allocates nothing.
*/
class GeneratorProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numPresetSlots = PresetRange::numSlots;
    static constexpr int stopNoteNumber = 37;

    GeneratorProcessor();
    ~GeneratorProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** The label the generator starts from: the slot that PRESET selects when
        it is filled, else the Point IN. Safe on any thread.
    */
    Timecode getTargetLabel() const noexcept;

    /** The time really sent from the target label at the chosen frame rate:
        the label, or the label it moves to where the rate lacks it. Safe on any thread.
    */
    Timecode getTargetTimecode() const noexcept;

    /** How the chosen FRAME_RATE counts. Safe on any thread. */
    TimecodeFormat getTimecodeFormat() const noexcept;

    /** The four Point IN parameters as a Timecode. */
    Timecode getPointInTimecode() const noexcept;

    /** Stores the current Point IN into preset n (1 ... 127); other numbers are ignored. */
    void savePointInToPreset (int presetNumber) noexcept;

    /** What preset n holds as it is saved (see PresetSlotCode): the 25 fps
        frame number of its label where 25 fps has the label, -1 when it is
        empty or n has no slot.
    */
    int32_t readPresetSlot (int presetNumber) const noexcept;

    /** The label preset n holds: false when it is empty or n has no slot. */
    bool readPresetLabel (int presetNumber, Timecode& label) const noexcept;

    /** The eight hexadecimal digits the user bits carry when USER_BITS is
        "Fixed", and the date they carry when it is "Date". They are kept in
        the saved state, not as host parameters. Safe on any thread.
    */
    uint32_t getFixedUserBits() const noexcept;
    void setFixedUserBits (uint32_t userBits) noexcept;
    CalendarDate getUserBitsDate() const noexcept;

    /** Dates the user bits cannot carry are ignored. */
    void setUserBitsDate (const CalendarDate& date) noexcept;

    /** The time shown, as the audio thread published it last: the frame under
        way while generating, else the target, and how it counts.
    */
    struct ShownTime
    {
        Timecode time;
        TimecodeFormat format;
    };

    ShownTime getShownTime() const noexcept;

    /** The shown time's frame number in its own format. */
    int32_t getShownFrameNumber() const noexcept;

    /** The frame number (in its own format) and FRAME_RATE choice, packed
        into one value so that the two are always read together.
    */
    static int32_t packShownTime (int32_t frameNumber, int frameRateChoice) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

    // Published by the audio thread at the end of every block for the editor.
    // Relaxed ordering suffices: each value stands on its own and the editor
    // promises no consistency between them.
    std::atomic<int32_t> displayTime { packShownTime (0, FrameRateChoice::fps25) };
    std::atomic<bool> isGenerating { false };
    std::atomic<double> hostSampleRate { 0.0 };

    /** Where the host's timeline stands, as Timeline mode last saw it. */
    enum class TimelineState : int
    {
        noPosition, // no play head has reported a position since prepareToPlay()
        stopped,
        playing
    };

    std::atomic<TimelineState> timelineState { TimelineState::noPosition };

    // Preset codes (PresetSlotCode), -1 for empty. Each entry is read and written whole with
    // relaxed atomics: a reader may see some entries of a restore and not
    // others, but never a torn value.
    std::array<std::atomic<int32_t>, numPresetSlots> presetSlots;

private:
    void startFromTarget() noexcept;
    void releaseAllNotes() noexcept;
    void handleMidiMessage (const juce::MidiMessageMetadata& event, bool runOn) noexcept;
    /** Takes the block's timeline position from the play head; true when it
        reported a position that is not playing.
    */
    bool followPlayHead (int numSamples) noexcept;
    bool timelineModeChosen() const noexcept;
    void processTimelineBlock (juce::AudioBuffer<float>& buffer, const Timecode& target) noexcept;
    // Everything but a block that plays on: entering the mode, a new target, no position, standing.
    [[gnu::noinline]] void processTimelineBlockOtherwise (juce::AudioBuffer<float>& buffer, const Timecode& target) noexcept;
    void renderStillFrames (juce::AudioBuffer<float>& buffer, int64_t parkedFrame) noexcept;
    void publishShown (const Timecode& label, const TimecodeFormat& format) noexcept;
    void publishShownFrame (int64_t k) noexcept;
    void renderAroundEvents (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool runOn) noexcept;
    forcedinline const Timecode& targetForBlock() noexcept;
    void workOutTarget (float hours, float minutes, float seconds, float frames, float preset) noexcept;
    void followFrameFormatAndLevel() noexcept;
    LtcFrameFormat workOutFrameFormat (int32_t midnightsPassed) const noexcept;

    LtcGenerator generator;
    Timecode lastTarget;

    // Timeline mode. The position of this block's first sample on the host's
    // timeline, as the play head last said or moved on since by the blocks
    // played (some hosts report only when it changes); known once a play head
    // gave a time after prepareToPlay().
    TimelineLtcStream timeline;
    int64_t timelinePosition = 0;
    int64_t lastBlockLength = 0;
    bool timelineKnown = false;
    bool timelinePlaying = false;
    bool inTimelineMode = false;

    // What went out last in Timeline mode: the stream up to sentEnd while
    // playing; a still frame with its bit clock at stillClock, the frame under
    // way carrying the label of stream frame stillCarried.
    bool sentPlaying = false;
    int64_t sentEnd = 0;
    bool stillUnderWay = false;
    int64_t stillClock = 0;
    int64_t stillCarried = 0;

    // The timeline frame shown last, unless its label may have changed since.
    int64_t shownFrameIndex = 0;
    bool shownFrameStale = true;
    Timecode timelineTarget { -1, 0, 0, 0 }; // none yet
    std::array<bool, 128> heldNotes {};
    int32_t heldNoteCount = 0;

    // The audio thread's target, with the raw Point IN and PRESET values and
    // the selected slot's frame number it was worked out from; -2 at first,
    // which no slot reads as, so that the first block works it out. And the
    // last time shown, with its frame number.
    Timecode blockTarget;
    std::array<float, 5> targetValues;
    int32_t targetPreset = 0;
    int32_t targetSlotFrame = -2;
    Timecode shownTime;
    TimecodeFormat shownFormat;
    int shownChoice = FrameRateChoice::fps25;
    int32_t shownPacked = packShownTime (0, FrameRateChoice::fps25);

    // The frame format last asked of the generator, and the raw values it was
    // worked out from.
    LtcFrameFormat askedFormat;
    std::array<float, 2> formatValues { -1.0f, -1.0f };
    uint32_t formatFixedBits = 0;
    int32_t formatDate = 0;
    float levelSet = LevelRange::defaultDecibels;

    std::atomic<uint32_t> fixedUserBits { 0 };
    std::atomic<int32_t> userBitsDate { 20000101 }; // yyyymmdd

    // The parameter tree's atomics, looked up once.
    std::atomic<float>& hoursValue;
    std::atomic<float>& minutesValue;
    std::atomic<float>& secondsValue;
    std::atomic<float>& framesValue;
    std::atomic<float>& runValue;
    std::atomic<float>& presetValue;
    std::atomic<float>& frameRateValue;
    std::atomic<float>& levelValue;
    std::atomic<float>& userBitsValue;
    std::atomic<float>& modeValue;
    std::atomic<float>& whileStoppedValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorProcessor)
};
