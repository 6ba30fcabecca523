#include "GeneratorProcessor.h"

#include "PresetSlotCode.h"
#include "editor/GeneratorEditor.h"
#include "engine/FloatBits.h"
#include "engine/TimecodeCounting.h"
#include "engine/UserBitsText.h"

namespace
{
    std::atomic<float>& rawParameter (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* raw = tree.getRawParameterValue (id);
        jassert (raw != nullptr); // every ID used here is made by createParameterLayout()
        return *raw;
    }

    /** The preset slot that a raw PRESET value selects, 0 for none. */
    int selectedPreset (float presetValue) noexcept
    {
        const auto preset = truncatedParameterValue (presetValue);
        return preset >= 1 ? juce::jmin (preset, PresetRange::numSlots) : 0;
    }

    juce::String presetKey (int presetNumber)
    {
        return StateKeys::presetPrefix + juce::String (presetNumber);
    }

    /** Reads a stored preset value as its leading decimal integer: white space,
        then one sign, then digits up to the first other character; no digits
        read as 0. Values beyond the 32-bit range read as out of range instead
        of wrapping round into a plausible frame number.
    */
    int64_t readLeadingInteger (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = (*p == '-');

        if (*p == '-' || *p == '+')
            ++p;

        int64_t value = 0;

        for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        {
            value = value * 10 + (c - '0');

            if (value > std::numeric_limits<int32_t>::max())
                return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        }

        return negative ? -value : value;
    }

    /** JUCE's XML reader trusts its text to be well-formed UTF-8 and reads past
        the end of a broken multi-byte sequence, so the text of a saved state
        (magic, length, text) is checked before it gets that far. Blobs that
        are no state at all are left for JUCE to refuse.
    */
    bool stateTextIsValidUtf8 (const void* data, int sizeInBytes)
    {
        constexpr uint32_t magic = 0x21324356;

        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return true;

        const auto length = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

        if (length <= 0)
            return true;

        const auto* text = static_cast<const juce::CharPointer_UTF8::CharType*> (data) + 8;
        return juce::CharPointer_UTF8::isValidString (text, juce::jmin (sizeInBytes - 8, length));
    }

    constexpr TimecodeFormat labelFormat { FrameRate::fps30, false }; // every label any rate has

    int32_t packDate (const CalendarDate& d) noexcept { return d.year * 10000 + d.month * 100 + d.day; }
    CalendarDate unpackDate (int32_t packed) noexcept { return { packed / 10000, packed / 100 % 100, packed % 100 }; }

    int frameRateChoiceOf (const TimecodeFormat& format) noexcept
    {
        for (int choice = 0; choice < FrameRateChoice::numChoices; ++choice)
            if (FrameRateChoice::timecodeFormat (choice) == format)
                return choice;

        return FrameRateChoice::fps25;
    }

    int frameRateChoiceOf (float rawValue) noexcept
    {
        return juce::jlimit (0, FrameRateChoice::numChoices - 1, truncatedParameterValue (rawValue));
    }

    /** A state saved before a parameter was added has no PARAM for it: such a
        parameter takes its default, not whatever value it held before.
    */
    void addMissingParameters (juce::ValueTree& state, juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter);

            if (withId == nullptr || withId->getVersionHint() <= ParamIds::versionHint
                || state.getChildWithProperty ("id", withId->paramID).isValid())
                continue;

            juce::ValueTree param ("PARAM");
            param.setProperty ("id", withId->paramID, nullptr);
            param.setProperty ("value", withId->convertFrom0to1 (withId->getDefaultValue()), nullptr);
            state.appendChild (param, nullptr);
        }
    }

    /** A text may give an element the same attribute twice. The tree made of
        it keeps both, reads the first and saves the last, so a parameter would
        be saved as another value than the one restored, or as another
        parameter. Each name keeps the value that is read, its first, in the
        tree and in everything below it.
    */
    void keepFirstValueOfEachProperty (juce::ValueTree& tree)
    {
        juce::NamedValueSet firstValues;

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);

            if (!firstValues.contains (name))
                firstValues.set (name, tree.getProperty (name));
        }

        if (firstValues.size() != tree.getNumProperties())
        {
            tree.removeAllProperties (nullptr);

            for (const auto& property : firstValues)
                tree.setProperty (property.name, property.value, nullptr);
        }

        for (auto child : tree)
            keepFirstValueOfEachProperty (child);
    }
}

//==============================================================================
GeneratorProcessor::GeneratorProcessor()
    : AudioProcessor (BusesProperties().withOutput ("LTC Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (StateKeys::treeType), createParameterLayout()),
      hoursValue (rawParameter (parameters, ParamIds::hours)),
      minutesValue (rawParameter (parameters, ParamIds::minutes)),
      secondsValue (rawParameter (parameters, ParamIds::seconds)),
      framesValue (rawParameter (parameters, ParamIds::frames)),
      runValue (rawParameter (parameters, ParamIds::run)),
      presetValue (rawParameter (parameters, ParamIds::preset)),
      frameRateValue (rawParameter (parameters, ParamIds::frameRate)),
      levelValue (rawParameter (parameters, ParamIds::level)),
      userBitsValue (rawParameter (parameters, ParamIds::userBits)),
      modeValue (rawParameter (parameters, ParamIds::mode)),
      whileStoppedValue (rawParameter (parameters, ParamIds::whileStopped))
{
    for (auto& slot : presetSlots)
        slot.store (-1, std::memory_order_relaxed);

    targetValues.fill (0.0f);
}

GeneratorProcessor::~GeneratorProcessor() = default;

//==============================================================================
const juce::String GeneratorProcessor::getName() const { return "Tovi LTC Generator"; }
bool GeneratorProcessor::acceptsMidi() const { return true; }
bool GeneratorProcessor::producesMidi() const { return false; }
double GeneratorProcessor::getTailLengthSeconds() const { return 0.0; }

int GeneratorProcessor::getNumPrograms() { return 1; }
int GeneratorProcessor::getCurrentProgram() { return 0; }
void GeneratorProcessor::setCurrentProgram (int) {}
const juce::String GeneratorProcessor::getProgramName (int) { return {}; }
void GeneratorProcessor::changeProgramName (int, const juce::String&) {}

bool GeneratorProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* GeneratorProcessor::createEditor()
{
    return new GeneratorEditor (*this);
}

//==============================================================================
bool GeneratorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getChannelSet (true, 0).isDisabled()
        && layouts.getChannelSet (false, 0) == juce::AudioChannelSet::stereo();
}

void GeneratorProcessor::prepareToPlay (double sampleRate, int)
{
    hostSampleRate.store (sampleRate, std::memory_order_relaxed);
    generator.stopGenerator();
    followFrameFormatAndLevel();
    generator.prepare (sampleRate);
    releaseAllNotes();
    isGenerating.store (false, std::memory_order_relaxed);

    // The timeline's samples are whole samples of the host's rate.
    timeline.setSampleRate (std::isfinite (sampleRate) ? (int64_t) std::llround (juce::jlimit (0.0, 1.0e9, sampleRate))
                                                       : 0);
    timelineKnown = false;
    timelinePlaying = false;
    timelinePosition = 0;
    lastBlockLength = 0;
    sentPlaying = false;
    stillUnderWay = false;
    timelineState.store (TimelineState::noPosition, std::memory_order_relaxed);

    const auto format = getTimecodeFormat();
    displayTime.store (packShownTime (frameNumberFromTimecode (timecodeAtRate (getPointInTimecode(), format), format),
                                      frameRateChoiceOf (format)),
                       std::memory_order_relaxed);
}

// Nothing is sent until the next prepareToPlay(), which starts over: the window
// must not show a clock that runs on.
void GeneratorProcessor::releaseResources() { isGenerating.store (false, std::memory_order_relaxed); }

//==============================================================================
Timecode GeneratorProcessor::getPointInTimecode() const noexcept
{
    return { truncatedParameterValue (hoursValue),
             truncatedParameterValue (minutesValue),
             truncatedParameterValue (secondsValue),
             truncatedParameterValue (framesValue) };
}

int32_t GeneratorProcessor::readPresetSlot (int presetNumber) const noexcept
{
    if (presetNumber < 1 || presetNumber > numPresetSlots)
        return -1;

    return presetSlots[(size_t) (presetNumber - 1)].load (std::memory_order_relaxed);
}

bool GeneratorProcessor::readPresetLabel (int presetNumber, Timecode& label) const noexcept
{
    return PresetSlotCode::toLabel (readPresetSlot (presetNumber), label);
}

Timecode GeneratorProcessor::getTargetLabel() const noexcept
{
    Timecode label;

    if (readPresetLabel (selectedPreset (presetValue.load (std::memory_order_relaxed)), label))
        return label;

    return getPointInTimecode();
}

TimecodeFormat GeneratorProcessor::getTimecodeFormat() const noexcept
{
    return FrameRateChoice::timecodeFormat (frameRateChoiceOf (frameRateValue.load (std::memory_order_relaxed)));
}

Timecode GeneratorProcessor::getTargetTimecode() const noexcept
{
    return timecodeAtRate (getTargetLabel(), getTimecodeFormat());
}

uint32_t GeneratorProcessor::getFixedUserBits() const noexcept { return fixedUserBits.load (std::memory_order_relaxed); }
void GeneratorProcessor::setFixedUserBits (uint32_t bits) noexcept { fixedUserBits.store (bits, std::memory_order_relaxed); }

CalendarDate GeneratorProcessor::getUserBitsDate() const noexcept
{
    return unpackDate (userBitsDate.load (std::memory_order_relaxed));
}

void GeneratorProcessor::setUserBitsDate (const CalendarDate& date) noexcept
{
    if (isValidCalendarDate (date))
        userBitsDate.store (packDate (date), std::memory_order_relaxed);
}

int32_t GeneratorProcessor::packShownTime (int32_t frameNumber, int frameRateChoice) noexcept
{
    return (frameNumber & 0xffffff) | (frameRateChoice << 24);
}

int32_t GeneratorProcessor::getShownFrameNumber() const noexcept
{
    return displayTime.load (std::memory_order_relaxed) & 0xffffff;
}

GeneratorProcessor::ShownTime GeneratorProcessor::getShownTime() const noexcept
{
    const auto packed = displayTime.load (std::memory_order_relaxed);
    const auto format = FrameRateChoice::timecodeFormat (packed >> 24);
    return { timecodeFromFrameNumber (packed & 0xffffff, format), format };
}

const Timecode& GeneratorProcessor::targetForBlock() noexcept
{
    // The same as getTargetTimecode(), worked out again only when something
    // it comes from has changed: it seldom does, and the block is short. The
    // raw values are compared by their bits, which is one test for all five
    // and counts any change (0 to -0, say) as one. Each is compared as it is
    // read: gathered in an array first, they would be stored and read back
    // as one wider value, which the CPU cannot pass on from the stores.
    const auto hours = hoursValue.load (std::memory_order_relaxed);
    const auto minutes = minutesValue.load (std::memory_order_relaxed);
    const auto seconds = secondsValue.load (std::memory_order_relaxed);
    const auto frames = framesValue.load (std::memory_order_relaxed);
    const auto preset = presetValue.load (std::memory_order_relaxed);

    const auto changedBits =
        (bitsOf (hours) ^ bitsOf (targetValues[0])) | (bitsOf (minutes) ^ bitsOf (targetValues[1])) |
        (bitsOf (seconds) ^ bitsOf (targetValues[2])) | (bitsOf (frames) ^ bitsOf (targetValues[3])) |
        (bitsOf (preset) ^ bitsOf (targetValues[4]));

    if (changedBits != 0 || readPresetSlot (targetPreset) != targetSlotFrame)
        workOutTarget (hours, minutes, seconds, frames, preset);

    return blockTarget;
}

void GeneratorProcessor::workOutTarget (float hours, float minutes, float seconds, float frames, float preset) noexcept
{
    targetValues = { hours, minutes, seconds, frames, preset };
    targetPreset = selectedPreset (preset);
    targetSlotFrame = readPresetSlot (targetPreset);
    if (! PresetSlotCode::toLabel (targetSlotFrame, blockTarget))
        blockTarget = { truncatedParameterValue (hours),
                        truncatedParameterValue (minutes),
                        truncatedParameterValue (seconds),
                        truncatedParameterValue (frames) };
}

LtcFrameFormat GeneratorProcessor::workOutFrameFormat (int32_t midnightsPassed) const noexcept
{
    LtcFrameFormat format;
    format.timecode = FrameRateChoice::timecodeFormat (frameRateChoiceOf (formatValues[0]));

    switch (truncatedParameterValue (formatValues[1]))
    {
        case UserBitsChoice::fixed:
            format.userBits = formatFixedBits;
            break;

        case UserBitsChoice::date:
            format.userBits = userBitsFromDate (advanceCalendarDate (unpackDate (formatDate), midnightsPassed));
            format.userBitsHoldDate = true;
            break;

        default:
            break;
    }

    return format;
}

void GeneratorProcessor::followFrameFormatAndLevel() noexcept
{
    // The rate, the user bits and the level change seldom; each block only
    // compares what they come from.
    const auto rate = frameRateValue.load (std::memory_order_relaxed);
    const auto userBits = userBitsValue.load (std::memory_order_relaxed);
    const auto fixedBits = fixedUserBits.load (std::memory_order_relaxed);
    const auto date = userBitsDate.load (std::memory_order_relaxed);

    if (((bitsOf (rate) ^ bitsOf (formatValues[0])) | (bitsOf (userBits) ^ bitsOf (formatValues[1]))
         | (fixedBits ^ formatFixedBits) | (uint32_t) (date ^ formatDate)) != 0)
    {
        formatValues = { rate, userBits };
        formatFixedBits = fixedBits;
        formatDate = date;
        // A run under way keeps the days it has passed.
        askedFormat = workOutFrameFormat (generator.running ? generator.getMidnightsPassed() : 0);
        generator.changeFrameFormatAtNextFrame (askedFormat);
        // The timeline's date is the date of the origin's day.
        timeline.setFrameFormat (workOutFrameFormat (0));
        shownFrameStale = true;
    }

    if (const auto level = levelValue.load (std::memory_order_relaxed); bitsOf (level) != bitsOf (levelSet))
    {
        levelSet = level;
        generator.setLevel (LevelRange::amplitude (level));
        timeline.setLevel (LevelRange::amplitude (level));
    }
}

void GeneratorProcessor::savePointInToPreset (int presetNumber) noexcept
{
    if (presetNumber < 1 || presetNumber > numPresetSlots)
        return;

    presetSlots[(size_t) (presetNumber - 1)].store (PresetSlotCode::fromLabel (getPointInTimecode()),
                                                    std::memory_order_relaxed);
}

//==============================================================================
void GeneratorProcessor::startFromTarget() noexcept
{
    const auto target = getTargetLabel();

    if (isValidTimecode (target, labelFormat))
    {
        // A start carries the user bits as they are set, a date from its
        // first day; the rate it was asked for takes effect at once.
        if (generator.running)
            generator.stopGenerator();

        askedFormat = workOutFrameFormat (0);
        generator.changeFrameFormatAtNextFrame (askedFormat);
        generator.startGenerator (timecodeAtRate (target, askedFormat.timecode));
    }

    lastTarget = target;
}

void GeneratorProcessor::releaseAllNotes() noexcept
{
    heldNotes.fill (false);
    heldNoteCount = 0;
}

void GeneratorProcessor::handleMidiMessage (const juce::MidiMessageMetadata& event, bool runOn) noexcept
{
    if (event.numBytes < 3)
        return;

    const auto status = event.data[0] & 0xf0;
    const int d1 = event.data[1];
    const int d2 = event.data[2];

    const bool noteOn = status == 0x90 && d2 != 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && d2 == 0);
    const bool releaseAll = status == 0xb0 && (d1 == 123 || d1 == 120);

    if (noteOn && d1 == stopNoteNumber)
    {
        releaseAllNotes();

        if (! runOn)
            generator.stopGenerator();
    }
    else if (noteOn && d1 <= 127)
    {
        if (! heldNotes[(size_t) d1])
        {
            heldNotes[(size_t) d1] = true;
            ++heldNoteCount;
        }

        startFromTarget();
    }
    else if (noteOff && d1 <= 127 && heldNotes[(size_t) d1])
    {
        heldNotes[(size_t) d1] = false;
        --heldNoteCount;

        if (runOn || heldNoteCount > 0)
        {
            if (! generator.running)
                startFromTarget();
        }
        else if (generator.running)
        {
            generator.stopGenerator();
        }
    }
    else if (releaseAll)
    {
        releaseAllNotes();

        if (runOn)
        {
            if (! generator.running)
                startFromTarget();
        }
        else if (generator.running)
        {
            generator.stopGenerator();
        }
    }
}

void GeneratorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // No ScopedNoDenormals: nothing here can make a denormal, so the mode
    // switch (twice a block, a quarter of the whole call at blocks of 32)
    // would buy nothing. The samples are +-0.5 and 0, written as they are;
    // no filter, gain or feedback touches them. The bit clock's phase is 0 or
    // at least 2^-52 (a sum of steps, or what is left after taking 1.0 off a
    // value in [1, 2)), and its step is the bit rate over a finite sample
    // rate, above 1e-305: all far from the denormal range below 2.2e-308.
    //
    // No clear() first: the segments rendered below cover the whole block, and
    // renderSamples() writes every channel of them, silence included.
    const auto numSamples = buffer.getNumSamples();

    // The standalone application has no transport and no timeline. JUCE's
    // AudioProcessorPlayer still lends the processor a play head of its own
    // for every callback, which carries only the sample time and so always
    // reads as not playing; taken at its word, it would release every held
    // note after one block.
    const bool standalone = wrapperType == wrapperType_Standalone;
    const bool reportSaysStopped = ! standalone && followPlayHead (numSamples);

    // Only held notes answer to the transport.
    if (heldNoteCount > 0 && reportSaysStopped)
        releaseAllNotes();

    followFrameFormatAndLevel();

    const auto& target = targetForBlock();

    if (! standalone && timelineModeChosen())
    {
        processTimelineBlock (buffer, target);

        // Most blocks bring no events: no call for them.
        if (midiMessages.cbegin() != midiMessages.cend())
            midiMessages.clear();

        return;
    }

    if (inTimelineMode)
    {
        // Back to Notes at this block: RUN and the notes start the code afresh.
        inTimelineMode = false;
        sentPlaying = false;
        stillUnderWay = false;
    }

    const bool runOn = runValue.load (std::memory_order_relaxed) > 0.5f;

    if (runOn || heldNoteCount > 0)
    {
        if (! generator.running)
            startFromTarget();

        if (generator.running && target != lastTarget)
            startFromTarget();
    }
    else if (generator.running)
    {
        generator.stopGenerator();
    }

    if (midiMessages.cbegin() == midiMessages.cend())
        generator.renderSamples (buffer, 0, numSamples);
    else
        renderAroundEvents (buffer, midiMessages, runOn);

    const bool running = generator.running;
    isGenerating.store (running, std::memory_order_relaxed);

    const auto& shown = running ? generator.current : target;
    const auto& format = running ? generator.getFrameFormat().timecode : askedFormat.timecode;

    if (shown != shownTime || format != shownFormat)
    {
        if (format != shownFormat)
            shownChoice = frameRateChoiceOf (format);

        shownTime = shown;
        shownFormat = format;
        // The frame under way is a label of its format already, and the
        // generator counts its number; the target is shown as the label it
        // will be sent as.
        const auto frameNumber = running ? generator.getFrameNumber()
                                         : frameNumberFromTimecode (timecodeAtRate (shown, format), format);
        shownPacked = packShownTime (frameNumber, shownChoice);
    }

    displayTime.store (shownPacked, std::memory_order_relaxed);
}

bool GeneratorProcessor::timelineModeChosen() const noexcept
{
    return truncatedParameterValue (modeValue.load (std::memory_order_relaxed)) == ModeChoice::timeline;
}

bool GeneratorProcessor::followPlayHead (int numSamples) noexcept
{
    if (timelineKnown && timelinePlaying)
        timelinePosition = juce::jmin (timelinePosition + lastBlockLength, TimelineLtcStream::furthestPosition);

    lastBlockLength = numSamples;

    // The block's position: the play head's time in samples, else its time in
    // seconds at the whole-hertz rate. Between reports (JUCE's LV2 wrapper has
    // one only in blocks where the host sent a position) the timeline moves on
    // by the blocks while the last report said it plays.
    auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {};
    bool saysStopped = false;

    if (position.hasValue())
    {
        saysStopped = ! position->getIsPlaying();
        constexpr auto furthest = (double) TimelineLtcStream::furthestPosition;

        if (const auto samples = position->getTimeInSamples(); samples.hasValue())
        {
            timelinePosition = juce::jlimit (-TimelineLtcStream::furthestPosition,
                                             TimelineLtcStream::furthestPosition, *samples);
            timelineKnown = true;
        }
        else if (const auto seconds = position->getTimeInSeconds(); seconds.hasValue() && std::isfinite (*seconds))
        {
            const auto at = juce::jlimit (-furthest, furthest, *seconds * (double) timeline.getSampleRate());
            timelinePosition = (int64_t) std::llround (at);
            timelineKnown = true;
        }

        timelinePlaying = position->getIsPlaying();
    }

    timelineState.store (! timelineKnown ? TimelineState::noPosition
                         : timelinePlaying ? TimelineState::playing
                                           : TimelineState::stopped,
                         std::memory_order_relaxed);
    return saysStopped;
}

forcedinline void GeneratorProcessor::processTimelineBlock (juce::AudioBuffer<float>& buffer, const Timecode& target) noexcept
{
    if (! inTimelineMode || target != timelineTarget || ! timelineKnown || ! timelinePlaying)
    {
        processTimelineBlockOtherwise (buffer, target);
        return;
    }

    // The usual block: playing on.
    const auto numSamples = buffer.getNumSamples();
    timeline.render (buffer, 0, numSamples, timelinePosition);
    publishShownFrame (timeline.frameIndexAt (timelinePosition + juce::jmax (0, numSamples - 1)));
    sentPlaying = true;
    sentEnd = timelinePosition + numSamples;
    stillUnderWay = false;
    isGenerating.store (numSamples > 0, std::memory_order_relaxed);
}

void GeneratorProcessor::processTimelineBlockOtherwise (juce::AudioBuffer<float>& buffer, const Timecode& target) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (! inTimelineMode)
    {
        // RUN and the notes have no say here.
        inTimelineMode = true;
        generator.stopGenerator();
        releaseAllNotes();
        sentPlaying = false;
        stillUnderWay = false;
    }

    if (target != timelineTarget)
    {
        timelineTarget = target;
        timeline.setOrigin (target);
        shownFrameStale = true;
    }

    bool sending = false;

    if (! timelineKnown)
    {
        buffer.clear();
        sentPlaying = false;
        stillUnderWay = false;
        publishShown (timeline.getOrigin(), timeline.getFrameFormat().timecode);
        shownFrameStale = true;
    }
    else if (timelinePlaying)
    {
        timeline.render (buffer, 0, numSamples, timelinePosition);
        sending = numSamples > 0;
        publishShownFrame (timeline.frameIndexAt (timelinePosition + juce::jmax (0, numSamples - 1)));
        sentPlaying = true;
        sentEnd = timelinePosition + numSamples;
        stillUnderWay = false;
    }
    else
    {
        const auto parked = timeline.frameIndexAt (timelinePosition);
        publishShownFrame (parked);

        if (truncatedParameterValue (whileStoppedValue.load (std::memory_order_relaxed)) == WhileStoppedChoice::stillFrame)
        {
            if (! stillUnderWay)
            {
                // Straight after playing, the frame under way ends as it began;
                // from silence, the still frame starts where the timeline stands.
                stillClock = sentPlaying ? sentEnd : timelinePosition;
                stillCarried = sentPlaying ? timeline.frameIndexAt (stillClock) : parked;
                stillUnderWay = true;
            }

            renderStillFrames (buffer, parked);
        }
        else
        {
            buffer.clear();
            stillUnderWay = false;
        }

        sentPlaying = false;
    }

    isGenerating.store (sending, std::memory_order_relaxed);
}

void GeneratorProcessor::renderStillFrames (juce::AudioBuffer<float>& buffer, int64_t parkedFrame) noexcept
{
    // The bit clock runs on; each frame that begins carries the parked frame's
    // label, so a locate while stopped shows from the next frame on.
    const auto numSamples = buffer.getNumSamples();
    int done = 0;

    while (done < numSamples)
    {
        const auto k = timeline.frameIndexAt (stillClock);

        if (timeline.frameStart (k) == stillClock)
            stillCarried = parkedFrame;

        const auto count = (int) juce::jmin<int64_t> (numSamples - done, timeline.frameStart (k + 1) - stillClock);
        timeline.renderStill (buffer, done, count, stillClock, stillCarried);
        done += count;
        // Kept where the timeline is defined, however long it stands.
        stillClock = juce::jmin (stillClock + count, TimelineLtcStream::furthestPosition);
    }
}

void GeneratorProcessor::publishShownFrame (int64_t k) noexcept
{
    // A block seldom leaves its frame, and a label takes divisions.
    if (k != shownFrameIndex || shownFrameStale)
    {
        shownFrameIndex = k;
        shownFrameStale = false;
        publishShown (timeline.labelOfFrame (k), timeline.getFrameFormat().timecode);
    }
    else
    {
        displayTime.store (shownPacked, std::memory_order_relaxed);
    }
}

void GeneratorProcessor::publishShown (const Timecode& label, const TimecodeFormat& format) noexcept
{
    if (label != shownTime || format != shownFormat)
    {
        shownTime = label;
        shownFormat = format;
        shownPacked = packShownTime (frameNumberFromTimecode (label, format), frameRateChoiceOf (format));
    }

    displayTime.store (shownPacked, std::memory_order_relaxed);
}

void GeneratorProcessor::renderAroundEvents (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                             bool runOn) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    int segmentStart = 0;

    for (const auto event : midiMessages)
    {
        const auto segmentEnd = event.samplePosition < segmentStart
                                    ? segmentStart
                                    : juce::jmin (event.samplePosition, numSamples);
        generator.renderSamples (buffer, segmentStart, segmentEnd);
        segmentStart = segmentEnd;

        handleMidiMessage (event, runOn);
    }

    generator.renderSamples (buffer, segmentStart, numSamples);
    midiMessages.clear();
}

//==============================================================================
void GeneratorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    const auto xml = state.createXml();

    if (xml == nullptr)
        return;

    for (int n = 1; n <= numPresetSlots; ++n)
        xml->setAttribute (presetKey (n), readPresetSlot (n));

    xml->setAttribute (StateKeys::fixedUserBits, formatUserBits (getFixedUserBits()));
    xml->setAttribute (StateKeys::userBitsDate, formatCalendarDate (getUserBitsDate()));

    copyXmlToBinary (*xml, destData);
}

void GeneratorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! stateTextIsValidUtf8 (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    for (int n = 1; n <= numPresetSlots; ++n)
    {
        const auto key = presetKey (n);
        const auto value = xml->hasAttribute (key) ? readLeadingInteger (xml->getStringAttribute (key)) : -1;
        Timecode label;

        presetSlots[(size_t) (n - 1)].store (PresetSlotCode::toLabel (value, label) ? static_cast<int32_t> (value)
                                                                                   : PresetSlotCode::empty,
                                             std::memory_order_relaxed);
    }

    uint32_t userBits = 0;
    CalendarDate date;
    if (! readUserBits (xml->getStringAttribute (StateKeys::fixedUserBits), userBits))
        userBits = 0;

    if (! readCalendarDate (xml->getStringAttribute (StateKeys::userBitsDate), date))
        date = {};

    setFixedUserBits (userBits);
    setUserBitsDate (date);

    // The tag may differ from the tree's type in letter case; the tree keeps its
    // own type, so that every later save writes the one root tag readers expect.
    xml->setTagName (parameters.state.getType());

    auto state = juce::ValueTree::fromXml (*xml);
    keepFirstValueOfEachProperty (state);
    addMissingParameters (state, *this);

    const bool standalone = wrapperType == wrapperType_Standalone;

    // The standalone application must never send timecode because of a restore.
    // RUN is off in the tree before the tree is replaced: switched off only
    // afterwards, it would be on for the audio thread in between.
    if (standalone)
        for (auto param : state)
            if (param.getProperty ("id").toString() == ParamIds::run)
                param.setProperty ("value", 0, nullptr);

    parameters.replaceState (state);

    if (standalone)
        if (auto* run = parameters.getParameter (ParamIds::run))
            run->setValueNotifyingHost (0.0f);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GeneratorProcessor();
}
