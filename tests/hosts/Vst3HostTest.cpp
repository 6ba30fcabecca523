// Loads the built VST3 bundle through JUCE's VST3 hosting, the way a DAW
// does, and drives it only through the plug-in interface: its description,
// its parameters, its bus, MIDI, the host's transport and its saved state.

#include "BuiltVst3.h"
#include "support/FakePlayHead.h"
#include "support/LtcDecoding.h"

#include "engine/LtcGenerator.h"
#include "processor/GeneratorProcessor.h"
#include "support/ParameterValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin() { return loadBuiltVst3 (sampleRate, blockSize); }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;

        return nullptr;
    }

    /** Sets a hosted integer parameter with the range 0 ... highest to a
        value in its own units, as a host's automation lane would.
    */
    void setInteger (juce::AudioPluginInstance& plugin, const juce::String& name, int value, int highest)
    {
        auto* p = findParameter (plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost ((float)value / (float)highest);
    }

    void setPointIn (juce::AudioPluginInstance& plugin, const Timecode& t)
    {
        setInteger (plugin, "Point IN Hours", t.hours, 23);
        setInteger (plugin, "Point IN Minutes", t.minutes, 59);
        setInteger (plugin, "Point IN Seconds", t.seconds, 59);
        setInteger (plugin, "Point IN Frames", t.frames, 29);
    }

    /** Runs the hosted plug-in block by block and keeps what it sends. */
    struct HostedRun
    {
        explicit HostedRun (juce::AudioPluginInstance& p) : plugin (p) {}

        juce::AudioPluginInstance& plugin;
        std::vector<float> output;
        bool channelsAgree = true;

        void block (const juce::MidiBuffer& events = {}, int numSamples = blockSize)
        {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), numSamples);
            auto midi = events;
            plugin.processBlock (buffer, midi);

            for (int i = 0; i < numSamples; ++i)
                channelsAgree = channelsAgree && buffer.getSample (0, i) == buffer.getSample (1, i);

            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        }

        void blocksUntil (size_t numSamples)
        {
            while (output.size() < numSamples)
                block();
        }
    };

    juce::MidiBuffer oneEvent (const juce::MidiMessage& message, int position)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, position);
        return midi;
    }

    std::vector<float> referenceLtc (const Timecode& start, size_t numSamples)
    {
        LtcGenerator reference;
        reference.prepare (sampleRate);
        reference.startGenerator (start);
        juce::AudioBuffer<float> buffer (1, (int)numSamples);
        reference.renderSamplesPerSample (buffer, 0, (int)numSamples);
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples};
    }

    /** Empty when output[from, to) is exactly the LTC a generator started at
        `start` sends, else where it first differs.
    */
    std::string compareWithReference (const std::vector<float>& output, size_t from, size_t to, const Timecode& start)
    {
        const auto reference = referenceLtc (start, to - from);

        for (size_t i = from; i < to; ++i)
            if (output[i] != reference[i - from])
                return "sample " + std::to_string (i) + " is " + std::to_string (output[i]) + ", expected " +
                       std::to_string (reference[i - from]);

        return {};
    }

    bool silent (const std::vector<float>& output, size_t from, size_t to)
    {
        return std::all_of (output.begin() + (std::ptrdiff_t)from, output.begin() + (std::ptrdiff_t)to,
                            [] (float s) { return s == 0.0f; });
    }

    //==============================================================================
    TEST (Vst3Host, DescribesTheBundle)
    {
        const auto description = describeBuiltVst3();
        ASSERT_NE (description, nullptr) << "no plug-in found in " << TOVI_VST3_BUNDLE;
        EXPECT_EQ (description->name, "Tovi LTC Generator");
        EXPECT_EQ (description->manufacturerName, "TOVI-SOFTWARE");
        EXPECT_EQ (description->version, "1.1.0");
        EXPECT_EQ (description->pluginFormatName, "VST3");
        EXPECT_TRUE (description->isInstrument);
        EXPECT_EQ (description->numInputChannels, 0);
        EXPECT_EQ (description->numOutputChannels, 2);
    }

    TEST (Vst3Host, InstanceOffersOneStereoOutputMidiInAndTheSevenParameters)
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);

        EXPECT_EQ (plugin->getName(), "Tovi LTC Generator");
        EXPECT_TRUE (plugin->acceptsMidi());
        EXPECT_FALSE (plugin->producesMidi());
        EXPECT_EQ (plugin->getBusCount (true), 0);
        ASSERT_EQ (plugin->getBusCount (false), 1);
        EXPECT_EQ (plugin->getBus (false, 0)->getName(), "LTC Output");
        EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (plugin->getBus (false, 0)->isEnabled());
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
        EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
        EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing()) << "the host would send doubles to no one";

        // A host may only ask about layouts while the plug-in is inactive.
        plugin->releaseResources();
        EXPECT_TRUE (plugin->checkBusesLayoutSupported ({{}, {juce::AudioChannelSet::stereo()}}));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported ({{}, {juce::AudioChannelSet::mono()}}));
        EXPECT_FALSE (plugin->checkBusesLayoutSupported ({{}, {juce::AudioChannelSet::create5point1()}}));

        // What a DAW offers for automation: our parameters, in order,
        // besides the bypass switch that the VST3 wrapper adds.
        // JUCE's VST3 wrapper declares steps only for discrete parameters, so
        // hosts see the integer ones as continuous (numSteps 0 stands for
        // that); the plug-in rounds what they send.
        struct Expected
        {
            const char* name;
            int numSteps;
            float defaultValue; // normalised
            const char* lowestText;
            const char* highestText;
        };

        const Expected expected[] = {
            {"Point IN Hours", 0, 5.0f / 23.0f, "0", "23"},
            {"Point IN Minutes", 0, 0.0f, "0", "59"},
            {"Point IN Seconds", 0, 0.0f, "0", "59"},
            {"Point IN Frames", 0, 0.0f, "0", "29"},
            {"LTC Run", 2, 0.0f, "Off", "On"},
            {"Timecode Preset", 0, 0.0f, "0", "127"},
            {"Expected Host Sample Rate", 3, 0.0f, "AUTO", "48 kHz"},
            {"Frame Rate", 6, 0.4f, "23.976", "30"},
            {"Output Level", 0, 33.9794f / 40.0f, "-40.0 dB", "0.0 dB"},
            {"User Bits", 3, 0.0f, "Off", "Date"},
            {"Mode", 2, 0.0f, "Notes", "Timeline"},
            {"While Stopped", 2, 0.0f, "Silent", "Still Frame"},
        };

        std::vector<juce::AudioProcessorParameter*> automatable;

        for (auto* p : plugin->getParameters())
            if (p->isAutomatable() && p != plugin->getBypassParameter())
                automatable.push_back (p);

        ASSERT_EQ (automatable.size(), std::size (expected));

        for (size_t i = 0; i < automatable.size(); ++i)
        {
            const auto& e = expected[i];
            auto* p = automatable[i];
            EXPECT_EQ (p->getName (100), e.name) << "parameter " << i;
            EXPECT_EQ (p->getNumSteps(),
                       e.numSteps != 0 ? e.numSteps : juce::AudioProcessor::getDefaultNumParameterSteps())
                << e.name;
            EXPECT_NEAR (p->getDefaultValue(), e.defaultValue, 1.0e-6) << e.name;
            EXPECT_NEAR (p->getValue(), e.defaultValue, 1.0e-6) << e.name;
            EXPECT_EQ (p->getText (0.0f, 100), e.lowestText) << e.name;
            EXPECT_EQ (p->getText (1.0f, 100), e.highestText) << e.name;
        }

        EXPECT_EQ (automatable[0]->getText (5.0f / 23.0f, 100), "5");
        EXPECT_EQ (automatable[6]->getText (0.5f, 100), "44.1 kHz");
    }

    //==============================================================================
    TEST (Vst3Host, RunSwitchSendsLtcFromThePointInAtTheFirstSample)
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        HostedRun run (*plugin);

        run.block();
        EXPECT_TRUE (silent (run.output, 0, run.output.size()));

        // The host hands the change over at the start of the next block.
        setInteger (*plugin, "LTC Run", 1, 1);
        const auto switchedOn = run.output.size();
        run.blocksUntil (switchedOn + (size_t)(3 * sampleRate));

        EXPECT_TRUE (run.channelsAgree);
        const Timecode pointIn{5, 0, 0, 0};
        EXPECT_EQ (compareWithReference (run.output, switchedOn, run.output.size(), pointIn), "");

        const std::vector<float> sent (run.output.begin() + (std::ptrdiff_t)switchedOn, run.output.end());
        const auto frames = decodeLtc (sent, sampleRate);
        ASSERT_GE (frames.size(), 70u);
        EXPECT_EQ (frames.front().time, pointIn);
        EXPECT_EQ (checkContinuousFrames (frames, pointIn, sampleRate, 0), "");
    }

    TEST (Vst3Host, MidiNotesStartAndStopAtTheirSampleWhileTheTransportPlays)
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        FakePlayHead transport (FakePlayHead::Mode::playing);
        plugin->setPlayHead (&transport);

        const Timecode target{10, 20, 30, 12};
        setPointIn (*plugin, target);
        HostedRun run (*plugin);
        run.block();

        const auto noteOn = run.output.size() + 300;
        run.block (oneEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 300));
        run.blocksUntil (noteOn + (size_t)(2 * sampleRate));

        const auto noteOff = run.output.size() + 77;
        run.block (oneEvent (juce::MidiMessage::noteOff (1, 60), 77));
        run.block();

        EXPECT_TRUE (silent (run.output, 0, noteOn));
        EXPECT_EQ (compareWithReference (run.output, noteOn, noteOff, target), "");
        EXPECT_TRUE (silent (run.output, noteOff, run.output.size()));

        const std::vector<float> sent (run.output.begin() + (std::ptrdiff_t)noteOn,
                                       run.output.begin() + (std::ptrdiff_t)noteOff);
        auto frames = decodeLtc (sent, sampleRate);
        ASSERT_GE (frames.size(), 45u);
        // libltc may need the first frame to lock on after the silence.
        const auto firstIndex =
            (size_t)(frameNumberFromTimecode (frames.front().time) - frameNumberFromTimecode (target));
        EXPECT_LE (firstIndex, 1u);
        EXPECT_EQ (checkContinuousFrames (frames, target, sampleRate, 0, 2.0, firstIndex), "");

        // All Notes Off reaches a VST3 plug-in as a change of the parameter
        // that the plug-in maps to that controller. JUCE's host hands such
        // changes over at the start of the block, so it is sent at sample 0.
        const auto secondNote = run.output.size() + 10;
        run.block (oneEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8)90), 10));
        run.block();
        const auto allNotesOff = run.output.size();
        run.block (oneEvent (juce::MidiMessage::allNotesOff (5), 0));
        run.block();

        EXPECT_EQ (compareWithReference (run.output, secondNote, allNotesOff, target), "");
        EXPECT_TRUE (silent (run.output, allNotesOff, run.output.size()));
        EXPECT_TRUE (run.channelsAgree);

        plugin->setPlayHead (nullptr);
    }

    TEST (Vst3Host, StoppedTransportReleasesTheNoteAtTheNextBlock)
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        FakePlayHead transport (FakePlayHead::Mode::stopped);
        plugin->setPlayHead (&transport);

        HostedRun run (*plugin);
        run.block (oneEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 100));
        run.block();

        EXPECT_TRUE (silent (run.output, 0, 100));
        EXPECT_EQ (compareWithReference (run.output, 100, blockSize, {5, 0, 0, 0}), "");
        EXPECT_TRUE (silent (run.output, blockSize, run.output.size()));

        plugin->setPlayHead (nullptr);
    }

    //==============================================================================
    /** A DAW's saved project entry for a VST3 plug-in whose component state
        is `processorState`, as JUCE's host writes it.
    */
    juce::MemoryBlock hostStateWithComponentState (const juce::MemoryBlock& processorState)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (processorState.toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);
        return block;
    }

    juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock component;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int)hostState.getSize()))
            if (auto* child = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (child->getAllSubText());

        return component;
    }

    TEST (Vst3Host, StateMovesIntoASecondInstanceWithSlotsParametersAndRunOn)
    {
        // A project saved elsewhere: three filled slots, preset 5 selected,
        // RUN on and a Point IN of its own.
        GeneratorProcessor author;

        const std::pair<int, Timecode> slots[] = {{1, {1, 0, 0, 0}}, {5, {23, 59, 58, 10}}, {127, {0, 0, 7, 3}}};

        for (const auto& [number, time] : slots)
        {
            setPointInValue (author, time);
            author.savePointInToPreset (number);
        }

        setPointInValue (author, {7, 6, 5, 4});
        setParameterValue (author, ParamIds::preset, 5.0f);
        setParameterValue (author, ParamIds::rateExpect, 2.0f);
        setParameterValue (author, ParamIds::run, 1.0f);
        juce::MemoryBlock authored;
        author.getStateInformation (authored);

        auto first = loadBuiltPlugin();
        ASSERT_NE (first, nullptr);
        const auto project = hostStateWithComponentState (authored);
        first->setStateInformation (project.getData(), (int)project.getSize());

        // The DAW saves the first instance with its project and opens it in a second.
        juce::MemoryBlock saved;
        first->getStateInformation (saved);
        first.reset();

        auto second = loadBuiltPlugin();
        ASSERT_NE (second, nullptr);
        second->setStateInformation (saved.getData(), (int)saved.getSize());
        second->prepareToPlay (sampleRate, blockSize);

        const std::pair<const char*, float> parameters[] = {
            {"Point IN Hours", 7.0f / 23.0f},
            {"Point IN Minutes", 6.0f / 59.0f},
            {"Point IN Seconds", 5.0f / 59.0f},
            {"Point IN Frames", 4.0f / 29.0f},
            {"LTC Run", 1.0f},
            {"Timecode Preset", 5.0f / 127.0f},
            {"Expected Host Sample Rate", 1.0f},
        };

        for (const auto& [name, value] : parameters)
        {
            auto* p = findParameter (*second, name);
            ASSERT_NE (p, nullptr) << name;
            EXPECT_NEAR (p->getValue(), value, 1.0e-6) << name;
        }

        // RUN came back on: the first block sends slot 5's time without any note.
        HostedRun run (*second);
        run.blocksUntil ((size_t)sampleRate);
        EXPECT_EQ (compareWithReference (run.output, 0, run.output.size(), slots[1].second), "");

        // Selecting preset 127 starts over at that slot's time at the next block.
        setInteger (*second, "Timecode Preset", 127, 127);
        const auto switched = run.output.size();
        run.blocksUntil (switched + (size_t)sampleRate);
        EXPECT_EQ (compareWithReference (run.output, switched, run.output.size(), slots[2].second), "");

        // Every slot arrived: the component state the second instance saves
        // restores into a processor of ours with the same 127 slots.
        juce::MemoryBlock resaved;
        second->getStateInformation (resaved);
        GeneratorProcessor reader;
        const auto component = componentStateOf (resaved);
        ASSERT_GT (component.getSize(), 8u);
        reader.setStateInformation (component.getData(), (int)component.getSize());

        for (int n = 1; n <= GeneratorProcessor::numPresetSlots; ++n)
            EXPECT_EQ (reader.readPresetSlot (n), author.readPresetSlot (n)) << "preset " << n;

        EXPECT_EQ (reader.parameters.getRawParameterValue (ParamIds::preset)->load(), 127.0f);
        EXPECT_EQ (reader.parameters.getRawParameterValue (ParamIds::run)->load(), 1.0f);
    }
} // namespace
