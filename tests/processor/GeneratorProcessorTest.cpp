/*
 * Drives the processor the way a host does: sets parameters, prepares it, passes it blocks, then
 * reads the samples, the displayed frame number and the public atomics. Some tests use a bare
 * GeneratorProcessor to see it before any prepare, others a ProcessorHarness that is ready to
 * render. The target time comes from the selected preset slot if it is filled and from the Point
 * IN otherwise, and RUN decides whether blocks carry LTC from there. Signal checks run a second
 * generator in step with the processor, so a restart, a gap or a lost sample shows up as a
 * mismatch. Frame numbers count at the default 25 fps, where one hour is 90,000.
 */
#include "support/ProcessorHarness.h"

#include "support/CaseName.h"
#include "support/RunIntervals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    //==============================================================================
    struct ParameterCase
    {
        const char* id;
        const char* name;
        // In the parameter's own units, not normalised: hours run 0 to 23 and the level from -40
        // to 0 dB.
        float minValue, maxValue, defaultValue;
    };

    TEST (ProcessorParameters, IdsNamesRangesAndDefaults)
    {
        // No prepare is needed here, since the defaults must already be in place once the
        // constructor returns.
        GeneratorProcessor processor;
        const ParameterCase expected[] = {
            { "HOURS", "Point IN Hours", 0, 23, 5 },
            { "MINUTES", "Point IN Minutes", 0, 59, 0 },
            { "SECONDS", "Point IN Seconds", 0, 59, 0 },
            { "FRAMES", "Point IN Frames", 0, 29, 0 },
            { "RUN", "LTC Run", 0, 1, 0 },
            { "PRESET", "Timecode Preset", 0, 127, 0 },
            { "RATE_EXPECT", "Expected Host Sample Rate", 0, 2, 0 },
            { "FRAME_RATE", "Frame Rate", 0, 5, 2 },
            { "LEVEL", "Output Level", -40, 0, -6.0206f },
            { "USER_BITS", "User Bits", 0, 2, 0 },
            { "MODE", "Mode", 0, 1, 0 },
            { "STOPPED", "While Stopped", 0, 1, 0 },
        };

        // The parameters are compared by position, so their order is part of what is checked. The
        // size is asserted first because the loop indexes both lists up to 12.
        const auto& all = processor.getParameters();
        ASSERT_EQ (all.size(), 12);

        for (int i = 0; i < 12; ++i)
        {
            const auto& e = expected[i];
            // The range and the conversion to real units belong to RangedAudioParameter, not to
            // the base class that the list holds.
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getParameterID(), e.id) << "parameter " << i;
            EXPECT_EQ (p->getName (100), e.name);
            EXPECT_EQ (p->getNormalisableRange().start, e.minValue) << e.id;
            EXPECT_EQ (p->getNormalisableRange().end, e.maxValue) << e.id;
            // getDefaultValue() is normalised and has to be converted back. HOURS, for instance,
            // must come out as 5, not as 5/23. The next check reads the live value, which could
            // differ from the declared default.
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue) << e.id;
            EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (e.id)->load(), e.defaultValue) << e.id;
            // Positions 0 to 6 carry hint 1, 7 to 9 hint 2, and 10 and 11 hint 3. JUCE uses the
            // hint to order Audio Unit parameters, so a parameter added later needs a higher hint
            // than those before it.
            EXPECT_EQ (p->getVersionHint(), i < 7 ? 1 : i < 10 ? 2 : 3) << e.id;
            EXPECT_TRUE (p->isAutomatable());
            EXPECT_FALSE (p->isMetaParameter());
            EXPECT_EQ (p->getLabel(), "");
        }

        // The casts pin the kind of each parameter, which the range alone can't tell: RUN at
        // position 4 has the same 0 to 1 range as the two-way choices MODE and STOPPED.
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (all[4]), nullptr);
        auto* rate = dynamic_cast<juce::AudioParameterChoice*> (all[6]);
        ASSERT_NE (rate, nullptr);
        // The order of the strings matters as much as their text, because a choice parameter's
        // value is the index into this list.
        EXPECT_EQ (rate->choices, (juce::StringArray { "AUTO", "44.1 kHz", "48 kHz" }));
        for (int i = 0; i < 4; ++i)
            EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (all[i]), nullptr);
        EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (all[5]), nullptr);

        auto* frameRate = dynamic_cast<juce::AudioParameterChoice*> (all[7]);
        ASSERT_NE (frameRate, nullptr);
        EXPECT_EQ (frameRate->choices, (juce::StringArray { "23.976", "24", "25", "29.97 DF", "29.97", "30" }));
        auto* userBits = dynamic_cast<juce::AudioParameterChoice*> (all[9]);
        ASSERT_NE (userBits, nullptr);
        EXPECT_EQ (userBits->choices, (juce::StringArray { "Off", "Fixed", "Date" }));
        auto* mode = dynamic_cast<juce::AudioParameterChoice*> (all[10]);
        ASSERT_NE (mode, nullptr);
        EXPECT_EQ (mode->choices, (juce::StringArray { "Notes", "Timeline" }));
        auto* whileStopped = dynamic_cast<juce::AudioParameterChoice*> (all[11]);
        ASSERT_NE (whileStopped, nullptr);
        EXPECT_EQ (whileStopped->choices, (juce::StringArray { "Silent", "Still Frame" }));

        auto* level = dynamic_cast<juce::AudioParameterFloat*> (all[8]);
        ASSERT_NE (level, nullptr);
        // AudioParameterFloat overrides the text functions as private members, so they are called
        // through the base class, which is also how a host reaches them.
        auto& asHostSees = static_cast<juce::AudioProcessorParameter&> (*level);
        EXPECT_EQ (asHostSees.getText (level->convertTo0to1 (-18.0f), 100), "-18.0 dB");
        // The default of -6.0206 dB is shown with one decimal. The text is therefore coarser than
        // the value, and only -18.0, which one decimal holds exactly, is checked in the way back
        // from text.
        EXPECT_EQ (asHostSees.getText (asHostSees.getDefaultValue(), 100), "-6.0 dB");
        EXPECT_FLOAT_EQ (asHostSees.getValueForText ("-18.0 dB"), level->convertTo0to1 (-18.0f));
    }

    // The name, MIDI in and out, the bus, the tail and the sample size reach
    // hosts through the built plug-ins, and tests/hosts checks them there.
    // Programs are the processor's own: it has one, and no host call selects
    // another, renames it, or disturbs the signal.
    TEST (ProcessorIdentity, ProgramCallsFromAHostChangeNothing)
    {
        // Slot 2 and the Point IN hold different times, so a program call that cleared the preset
        // selection would change the target and show up in both the state and the signal.
        ProcessorHarness h;
        h.setPointIn ({ 3, 4, 5, 6 });
        h.processor.savePointInToPreset (2);
        h.setPointIn ({ 1, 0, 0, 0 });
        h.set (ParamIds::preset, 2.0f);
        h.set (ParamIds::run, 1.0f);
        const auto first = h.process (512);

        juce::MemoryBlock before, after;
        h.processor.getStateInformation (before);

        // 0 is the one program there is; 1, 5 and -1 lie outside the range and must be ignored as
        // well.
        for (int program : { 0, 1, 5, -1 })
        {
            h.processor.setCurrentProgram (program);
            h.processor.changeProgramName (program, "Show");
        }

        h.processor.getStateInformation (after);
        EXPECT_EQ (after, before);
        EXPECT_EQ (h.processor.getNumPrograms(), 1);
        EXPECT_EQ (h.processor.getCurrentProgram(), 0);
        EXPECT_EQ (h.processor.getProgramName (0), "");

        // The code sent from the slot's time runs on without a start over.
        const auto second = h.process (512);
        // Started once and read across both blocks: samples 0 to 511 precede the program calls and
        // 512 to 1023 follow them. A restart at the second block would put it out of step with
        // this sequence.
        ReferenceLtc reference (48000.0);
        reference.start ({ 3, 4, 5, 6 });

        for (int i = 0; i < 1024; ++i)
        {
            const auto expected = reference.next();
            ASSERT_EQ ((i < 512 ? first : second).getSample (0, i % 512), expected) << "sample " << i;
        }
    }

    TEST (ProcessorIdentity, ConstructedStateBeforeAnyPrepare)
    {
        GeneratorProcessor processor;
        // The default Point IN is 05:00:00:00, yet the display reads 0, because the Point IN is
        // published only when the processor is prepared.
        EXPECT_EQ (processor.getShownFrameNumber(), 0);
        EXPECT_FALSE (processor.isGenerating.load());
        EXPECT_EQ (processor.hostSampleRate.load(), 0.0);
        // An empty slot is -1 and not 0, since 0 is the valid label 00:00:00:00.
        for (auto& slot : processor.presetSlots)
            EXPECT_EQ (slot.load(), -1);
    }

    //==============================================================================
    struct LayoutCase
    {
        const char* name;
        juce::AudioChannelSet input; // disabled() for no input bus
        // Kept apart from the channel set because a layout without an input bus and one whose
        // input bus is disabled are different layouts to JUCE. Both are accepted with a stereo
        // output.
        bool hasInputBus;
        juce::AudioChannelSet output;
        bool supported;
    };

    class ProcessorBusLayouts : public testing::TestWithParam<LayoutCase> {};

    TEST_P (ProcessorBusLayouts, OnlyStereoOutWithoutInput)
    {
        const auto& c = GetParam();
        GeneratorProcessor processor;
        Layout layout;
        if (c.hasInputBus)
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }

    // DiscreteOut has two channels and is still refused, so the decision rests on the channel set
    // and not on the channel count.
    INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorBusLayouts, testing::Values (
        LayoutCase { "StereoOut", {}, false, juce::AudioChannelSet::stereo(), true },
        LayoutCase { "StereoOutDisabledInput", juce::AudioChannelSet::disabled(), true, juce::AudioChannelSet::stereo(), true },
        LayoutCase { "MonoOut", {}, false, juce::AudioChannelSet::mono(), false },
        LayoutCase { "SurroundOut", {}, false, juce::AudioChannelSet::create5point1(), false },
        LayoutCase { "DiscreteOut", {}, false, juce::AudioChannelSet::discreteChannels (2), false },
        LayoutCase { "StereoInStereoOut", juce::AudioChannelSet::stereo(), true, juce::AudioChannelSet::stereo(), false },
        LayoutCase { "NoOutput", {}, false, juce::AudioChannelSet::disabled(), false }),
        CaseName{});

    //==============================================================================
    TEST (ProcessorPrepare, PublishesThePointInAndKeepsTheHostRate)
    {
        ProcessorHarness h (44100.0);
        // 5 h x 3,600 s x 25 fps = 450,000. The number counts frames, so a host rate of 44.1 kHz
        // does not alter it.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 450'000);
        EXPECT_EQ (h.processor.hostSampleRate.load(), 44100.0);

        for (auto rate : { 4000.0, 0.0, -1.0, 1.0e12, std::numeric_limits<double>::infinity() })
        {
            h.processor.prepareToPlay (rate, 512);
            // The rate is published just as the host gave it, even when no signal could run at it.
            EXPECT_EQ (h.processor.hostSampleRate.load(), rate);
            auto block = h.process (64);
            EXPECT_FALSE (h.processor.isGenerating.load());
        }

        // NaN is unequal to itself, so the equality check in the loop above could not pass for it
        // and it gets a check of its own.
        h.processor.prepareToPlay (std::nan (""), 512);
        EXPECT_TRUE (std::isnan (h.processor.hostSampleRate.load()));

        // With RUN on, every odd rate renders a clean square wave at some bit rate.
        h.set (ParamIds::run, 1.0f);
        for (auto rate : { 4000.0, 0.0, -1.0, std::nan (""), 1.0e12 })
        {
            // Preparing stops the generator, so each round also proves that the next block starts
            // it again while RUN stays on.
            h.processor.prepareToPlay (rate, 512);
            auto block = h.process (512);
            EXPECT_TRUE (h.processor.isGenerating.load()) << rate;
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (std::abs (block.getSample (0, i)), 0.5f) << rate;
        }
    }

    TEST (ProcessorPrepare, StopsAndShowsThePointInNotThePreset)
    {
        ProcessorHarness h;
        h.setPointIn ({ 1, 0, 0, 0 });
        h.processor.savePointInToPreset (3);
        h.setPointIn ({ 2, 0, 0, 0 });
        h.set (ParamIds::preset, 3.0f);
        h.set (ParamIds::run, 1.0f);
        h.process (256);
        ASSERT_TRUE (h.processor.isGenerating.load());

        h.processor.prepareToPlay (48000.0, 512);
        EXPECT_FALSE (h.processor.isGenerating.load());
        // 2 h x 90,000 = 180,000 is the Point IN. The selected preset 3 holds one hour and would
        // read 90,000.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 180'000);
    }

    //==============================================================================
    struct TargetCase
    {
        const char* name;
        float preset;
        // Zero-based, while the PRESET parameter counts from 1: preset 3 reads entry 2, and preset
        // 127 reads entry 126.
        int slotIndex;     // entry to fill, -1 for none
        // Frames since midnight at 25 fps, so 90,000 is 01:00:00:00.
        int32_t slotValue;
        Timecode expected;
    };

    class ProcessorTarget : public testing::TestWithParam<TargetCase> {};

    TEST_P (ProcessorTarget, PresetSlotOrPointIn)
    {
        const auto& c = GetParam();
        GeneratorProcessor processor;
        auto* pointIn = processor.parameters.getParameter (ParamIds::minutes);
        pointIn->setValueNotifyingHost (pointIn->convertTo0to1 (7.0f)); // Point IN 05:07:00:00

        // Written straight into the entry instead of through savePointInToPreset, so that only the
        // reading side is under test and the Point IN stays at 05:07.
        if (c.slotIndex >= 0)
            processor.presetSlots[(size_t) c.slotIndex].store (c.slotValue);

        auto* preset = processor.parameters.getParameter (ParamIds::preset);
        preset->setValueNotifyingHost (preset->convertTo0to1 (c.preset));

        EXPECT_EQ (processor.getTargetTimecode(), c.expected);
    }

    // Preset 0 selects no slot, even with entry 0 filled. A slot holding 0 is midnight and must
    // not be taken for empty. The last slot holds the day's final frame, 24 x 90,000 - 1 =
    // 2,159,999.
    INSTANTIATE_TEST_SUITE_P (Cases, ProcessorTarget, testing::Values (
        TargetCase { "ManualIgnoresSlots", 0, 0, 90'000, { 5, 7, 0, 0 } },
        TargetCase { "FilledSlot", 3, 2, 90'000, { 1, 0, 0, 0 } },
        TargetCase { "EmptySlotFallsBackToPointIn", 3, -1, 0, { 5, 7, 0, 0 } },
        TargetCase { "SlotHoldingMidnight", 4, 3, 0, { 0, 0, 0, 0 } },
        TargetCase { "LastSlot", 127, 126, 2'159'999, { 23, 59, 59, 24 } },
        TargetCase { "OtherSlotFilledOnly", 5, 3, 90'000, { 5, 7, 0, 0 } }),
        CaseName{});

    // A host may send any float as a normalised value. JUCE clamps it into
    // 0 ... 1 (and reads NaN as 0): the lowest or the highest value of every
    // parameter. At the highest, PRESET 127 selects the last slot, which holds
    // one hour; at the lowest the Point IN is 00:00:00:00. The generator,
    // running all along, starts over exactly when that target changes.
    TEST (ProcessorTarget, AnyNormalisedValueFromAHostGivesAClampedTarget)
    {
        ProcessorHarness h;
        h.processor.presetSlots[126].store (90'000);
        h.set (ParamIds::run, 1.0f);

        struct Case
        {
            float normalised;
            bool highest;
        };

        // The order matters: the third and fifth cases repeat the target before them and must run
        // on, while the other five change it and must start over.
        const Case cases[] = {{-1.0f, false},
                              {2.0f, true},
                              {1.0e30f, true},
                              {-1.0e30f, false},
                              {std::nanf (""), false},
                              {std::numeric_limits<float>::infinity(), true},
                              {-std::numeric_limits<float>::infinity(), false}};

        LtcGenerator reference;
        reference.prepare (48000.0);
        // Equal to no real label, so the first case starts the comparison generator just as the
        // processor starts at its first block with RUN on.
        Timecode previous{-1, -1, -1, -1};

        for (const auto& c : cases)
        {
            for (auto* id : { ParamIds::preset, ParamIds::hours, ParamIds::minutes, ParamIds::seconds, ParamIds::frames })
                h.setNormalised (id, c.normalised);

            // In the highest cases the Point IN fields are at their maximum too, but the filled
            // slot 127 takes precedence, which leaves one hour as the target.
            const auto expected = c.highest ? Timecode{1, 0, 0, 0} : Timecode{0, 0, 0, 0};
            EXPECT_EQ (h.get (ParamIds::preset), c.highest ? 127.0f : 0.0f) << c.normalised;
            EXPECT_EQ (h.processor.getTargetTimecode(), expected) << c.normalised;

            // Without this condition the comparison generator would also restart on a repeated
            // target and hide a needless restart in the processor.
            if (expected != previous)
                reference.startGenerator (expected);

            previous = expected;
            juce::AudioBuffer<float> wanted (1, 256);
            reference.renderSamples (wanted, 0, 256);
            const auto block = h.process (256);

            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (block.getSample (0, i), wanted.getSample (0, i)) << c.normalised << ", sample " << i;

            // At most two cases in a row share a target, so no more than 512 samples have gone out
            // since the last start. That is less than the 1,920 of one frame, and the display is
            // still at the target.
            EXPECT_EQ (h.processor.getShownFrameNumber(), frameNumberFromTimecode (expected)) << c.normalised;
        }
    }

    //==============================================================================
    TEST (ProcessorRun, FirstBlockWithRunOnStartsAtTheTarget)
    {
        ProcessorHarness h;
        h.set (ParamIds::run, 1.0f);
        auto block = h.process (512);

        EXPECT_EQ (block.getSample (0, 0), 0.5f);
        EXPECT_EQ (block.getSample (1, 0), 0.5f);
        EXPECT_TRUE (h.processor.isGenerating.load());
        // 512 samples are less than one frame, so the display still shows the start, 450,000.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 450'000);

        // Two frames later the display has moved on with the generator.
        h.process (4000);
        // 512 + 4,000 = 4,512 samples, and 4,512 / 1,920 is 2.35, so two whole frames have gone
        // by.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 450'002);
    }

    TEST (ProcessorRun, RunOffStopsAtTheNextBlockAndDisplayFollowsTheTarget)
    {
        ProcessorHarness h;
        h.set (ParamIds::run, 1.0f);
        // Long enough to move the display to 450,002, so that its return to 450,000 below can only
        // come from the target.
        h.process (5000);
        h.set (ParamIds::run, 0.0f);

        for (int b = 0; b < 3; ++b)
        {
            auto block = h.process (512);
            // Without a channel argument getMagnitude spans all channels; the next check looks at
            // the right channel by itself.
            EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
            EXPECT_EQ (block.getMagnitude (1, 0, 512), 0.0f);
            EXPECT_FALSE (h.processor.isGenerating.load());
            EXPECT_EQ (h.processor.getShownFrameNumber(), 450'000);
        }

        h.set (ParamIds::seconds, 30.0f);
        h.process (16);
        // 30 s x 25 = 750 frames past 450,000. With RUN off the display follows the Point IN
        // within a single block, even one of 16 samples.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 450'750);
    }

    TEST (ProcessorRun, StartsOverWhenTheTargetChangesButNotForAnEqualTime)
    {
        ProcessorHarness h;
        h.setPointIn ({ 1, 0, 0, 0 });
        h.processor.savePointInToPreset (1);
        // Presets 1 and 2 get the same time on purpose, to tell a change of preset number from a
        // change of target time.
        h.processor.savePointInToPreset (2);
        h.setPointIn ({ 2, 0, 0, 0 });
        h.processor.savePointInToPreset (3);
        h.setPointIn ({ 5, 0, 0, 0 });

        h.set (ParamIds::run, 1.0f);
        h.process (10'000);
        // 10,000 / 1,920 is 5.2, so five frames have passed since the start.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 450'005);

        // A Point IN change restarts at the new time, and changing it back does so again.
        h.set (ParamIds::minutes, 1.0f);
        auto block = h.process (512);
        EXPECT_EQ (block.getSample (0, 0), 0.5f);
        EXPECT_EQ (h.processor.getShownFrameNumber(), 451'500);
        h.process (10'000);
        h.set (ParamIds::minutes, 0.0f);
        h.process (512);
        EXPECT_EQ (h.processor.getShownFrameNumber(), 450'000);

        // Selecting a filled preset restarts at its time.
        h.process (10'000);
        h.set (ParamIds::preset, 1.0f);
        h.process (512);
        EXPECT_EQ (h.processor.getShownFrameNumber(), 90'000);
        h.process (10'000);
        EXPECT_EQ (h.processor.getShownFrameNumber(), 90'005);

        // Another preset with the same time does not interrupt the running code.
        h.set (ParamIds::preset, 2.0f);
        h.process (2'000);
        // The count goes on from the start of preset 1: 512 + 10,000 + 2,000 = 12,512 samples, or
        // 6.5 frames. A restart would show 90,001 instead.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 90'006);

        // Saving into the selected preset changes the target at once.
        h.setPointIn ({ 3, 0, 0, 0 });
        h.process (512);
        // While a filled preset is selected the Point IN is not the target, so the new time has no
        // effect. 13,024 samples are 6.8 frames, still 90,006.
        EXPECT_EQ (h.processor.getShownFrameNumber(), 90'006);
        // The preset number stays at 2 and only the slot's content changes, so the processor has
        // to compare target times, not parameter values.
        h.processor.savePointInToPreset (2);
        h.process (512);
        EXPECT_EQ (h.processor.getShownFrameNumber(), 270'000);

        // A preset holding another time restarts there.
        h.set (ParamIds::preset, 3.0f);
        h.process (512);
        EXPECT_EQ (h.processor.getShownFrameNumber(), 180'000);
    }

    // Blocks of no samples, of no channels, of one channel, and with a MIDI
    // message that the processor ignores: the signal goes on through all of
    // them exactly as one plain generator renders it, sample for sample.
    TEST (ProcessorRun, OddBuffersKeepTheSignalGoing)
    {
        ProcessorHarness h;
        h.set (ParamIds::run, 1.0f);

        LtcGenerator reference;
        reference.prepare (48000.0);
        reference.startGenerator ({5, 0, 0, 0});
        int64_t samplesSent = 0;

        struct Block
        {
            int numSamples, numChannels;
            bool withVolumeController;
        };

        // The first block has no samples and must still start the generator. Blocks without
        // channels have nothing to compare, so whether time advanced through them shows in the
        // frame number and in the samples of the blocks that follow.
        const Block blocks[] = {{0, 2, false}, {512, 0, false}, {512, 1, false}, {1000, 0, false},
                                {16, 2, true}, {0, 0, false},   {700, 2, false}, {3000, 1, true}};

        for (const auto& b : blocks)
        {
            juce::MidiBuffer midi;

            if (b.withVolumeController)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), b.numSamples / 2);

            const auto block = h.process (b.numSamples, midi, b.numChannels);
            // The buffer keeps room for at least one sample when the block has none; the render
            // call below still gets the true count of 0.
            juce::AudioBuffer<float> wanted (1, std::max (1, b.numSamples));
            reference.renderSamples (wanted, 0, b.numSamples);
            samplesSent += b.numSamples;

            for (int ch = 0; ch < b.numChannels; ++ch)
                for (int i = 0; i < b.numSamples; ++i)
                    ASSERT_EQ (block.getSample (ch, i), wanted.getSample (0, i))
                        << b.numSamples << " samples, " << b.numChannels << " channels: channel " << ch << ", sample "
                        << i;

            EXPECT_TRUE (h.processor.isGenerating.load());
            // One frame is 1,920 samples at 48 kHz.
            EXPECT_EQ (h.processor.getShownFrameNumber(), 450'000 + samplesSent / 1920) << samplesSent;
        }
    }

    TEST (ProcessorRun, MidiBufferIsEmptiedAfterEveryBlock)
    {
        ProcessorHarness h;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, 3), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 20);
        // Called directly and not through the harness, so that the test holds the very buffer the
        // processor must clear. RUN is off, so this must happen without any signal being sent.
        h.processor.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
    }

    TEST (ProcessorRun, PresetSlotsAndSavesAreBoundedToOneThroughOneTwentySeven)
    {
        ProcessorHarness h;
        h.setPointIn ({ 1, 0, 0, 0 });
        h.processor.savePointInToPreset (5);
        // Preset 5 lives in entry 4. The second save below replaces this value and does not take
        // another slot.
        EXPECT_EQ (h.processor.presetSlots[4].load(), 90'000);

        h.setPointIn ({ 23, 59, 59, 24 });
        h.processor.savePointInToPreset (5);
        EXPECT_EQ (h.processor.presetSlots[4].load(), 2'159'999);

        // Both neighbours of the valid range, then the extremes of int. At the lowest int, taking
        // off one to get the entry would overflow, so the range has to be checked before that.
        for (auto n : { 0, 128, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
            h.processor.savePointInToPreset (n);

        int filled = 0;
        for (auto& slot : h.processor.presetSlots)
            filled += slot.load() >= 0 ? 1 : 0;
        // Only preset 5 is filled, which shows that the refused numbers were neither wrapped nor
        // clamped into another slot.
        EXPECT_EQ (filled, 1);

        // A number out of range reads as -1, the same as an empty slot, so a caller needs only one
        // check.
        EXPECT_EQ (h.processor.readPresetSlot (0), -1);
        EXPECT_EQ (h.processor.readPresetSlot (128), -1);
        EXPECT_EQ (h.processor.readPresetSlot (5), 2'159'999);
    }
}
