/*
 * Saves and restores the processor's state, checking both the bytes written and how they are read
 * back. One path builds an XML text with stateXml, wraps it with makeStateBlob, hands it to a
 * processor and reads its slots, parameters and timecodes. The other starts from a processor,
 * saves it with saveState and compares whole blobs, so a change of attribute order or number
 * format shows too. Slots are numbered from 1 in the keys and in readPresetSlot but from 0 in
 * presetSlots, and -1 marks an empty one.
 */
#include "support/CaseName.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlob.h"
#include "support/WrapperTypeScope.h"

#include <gtest/gtest.h>

namespace
{
    // Loads each slot into a plain vector, so that two processors can be compared with one
    // EXPECT_EQ that prints the values when they differ.
    std::vector<int32_t> slotsOf (const GeneratorProcessor& p)
    {
        std::vector<int32_t> v;
        for (auto& s : p.presetSlots)
            v.push_back (s.load());
        return v;
    }

    // getValue gives the normalised value, 0 to 1, in the order the parameters were added. Two
    // vectors are therefore comparable only between processors with the same parameter layout.
    std::vector<float> parametersOf (const GeneratorProcessor& p)
    {
        std::vector<float> v;
        for (auto* param : p.getParameters())
            v.push_back (param->getValue());
        return v;
    }

    /** A root with the given extra attributes and one PARAM child per parameter. */
    std::string stateXml (const std::string& rootAttributes, const char* tag = "TOVI_LTC_GEN", float hours = 7)
    {
        // The hours go through int, so 7 is written as "7" and not "7.000000". With the default
        // argument the Point IN in this state is 07:08:09:10, which the tests below expect.
        // FRAME_RATE, LEVEL, USER_BITS, MODE and STOPPED get no element here.
        return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <") + tag + " " + rootAttributes + ">"
             + "<PARAM id=\"HOURS\" value=\"" + std::to_string ((int) hours) + "\"/>"
             + "<PARAM id=\"MINUTES\" value=\"8\"/><PARAM id=\"SECONDS\" value=\"9\"/>"
             + "<PARAM id=\"FRAMES\" value=\"10\"/><PARAM id=\"RUN\" value=\"1.0\"/>"
             + "<PARAM id=\"PRESET\" value=\"3\"/><PARAM id=\"RATE_EXPECT\" value=\"2\"/></" + tag + ">";
    }

    //==============================================================================
    TEST (SavedState, NewProcessorBlobLayout)
    {
        GeneratorProcessor p;
        const auto block = saveState (p);
        const auto* bytes = static_cast<const uint8_t*> (block.getData());

        // Eight header bytes and one closing zero frame the text. This has to hold before the
        // reads below, and it keeps the subtraction of 9 from wrapping round.
        ASSERT_GT (block.getSize(), 9u);
        // These four bytes are 0x21324356 in little-endian order, the mark JUCE puts before XML
        // stored as binary.
        EXPECT_EQ (bytes[0], 0x56);
        EXPECT_EQ (bytes[1], 0x43);
        EXPECT_EQ (bytes[2], 0x32);
        EXPECT_EQ (bytes[3], 0x21);
        // The length field counts the text alone, without the header or the closing zero.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) block.getSize() - 9);
        EXPECT_EQ (bytes[block.getSize() - 1], 0);

        const auto text = stateBlobText (block);
        EXPECT_EQ (text.find ('\n'), std::string::npos);
        EXPECT_EQ (text.find ('\r'), std::string::npos);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // space after the tag also rules out a longer tag name.
        EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TOVI_LTC_GEN ", 0), 0u) << text;

        const auto xml = juce::parseXML (juce::String (text));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("TOVI_LTC_GEN"));
        // 127 slot keys, then the user bits and the date: 127 + 2 = 129. Fewer would make the
        // lookups by index below meaningless.
        ASSERT_EQ (xml->getNumAttributes(), 129);
        for (int n = 1; n <= 127; ++n)
        {
            // Looking attributes up by index fixes their order as well as their names: slot n
            // stands at index n - 1, so slot 127 is at 126 and the user bits follow at 127.
            EXPECT_EQ (xml->getAttributeName (n - 1), "TOVI_PRESET_" + juce::String (n));
            EXPECT_EQ (xml->getAttributeValue (n - 1), "-1");
        }
        EXPECT_EQ (xml->getAttributeName (127), "TOVI_USER_BITS");
        EXPECT_EQ (xml->getAttributeValue (127), "00000000");
        EXPECT_EQ (xml->getAttributeName (128), "TOVI_DATE");
        EXPECT_EQ (xml->getAttributeValue (128), "2000-01-01");

        juce::StringArray ids;
        for (auto* child : xml->getChildIterator())
        {
            EXPECT_TRUE (child->hasTagName ("PARAM"));
            EXPECT_TRUE (child->hasAttribute ("value"));
            ids.add (child->getStringAttribute ("id"));
        }
        // Sorting takes the order of the children out of the check. The sort is case-sensitive,
        // and S comes before the underscore in ASCII, so FRAMES precedes FRAME_RATE.
        ids.sort (false);
        EXPECT_EQ (ids, (juce::StringArray { "FRAMES", "FRAME_RATE", "HOURS", "LEVEL", "MINUTES", "MODE", "PRESET",
                                                  "RATE_EXPECT", "RUN", "SECONDS", "STOPPED", "USER_BITS" }));
    }

    TEST (SavedState, SavedSlotValuesAppearUnderTheirKeys)
    {
        ProcessorHarness h;
        // 01:00:00:00 is frame 90,000. Slot 5 gets it first, so the "0" expected below can only
        // come from the later save.
        h.setPointIn ({ 1, 0, 0, 0 });
        h.processor.savePointInToPreset (5);
        // The last frame of the day at 25 frames a second: 86,399 s * 25 + 24 = 2,159,999, the
        // largest number a slot can hold.
        h.setPointIn ({ 23, 59, 59, 24 });
        h.processor.savePointInToPreset (127);
        h.setPointIn ({ 0, 0, 0, 0 });
        h.processor.savePointInToPreset (1);
        h.processor.savePointInToPreset (5); // only the second save counts

        const auto xml = juce::parseXML (juce::String (stateBlobText (saveState (h.processor))));
        ASSERT_NE (xml, nullptr);
        // Frame 0 is midnight, a real saved value, and must stay distinct from the "-1" of a slot
        // never saved.
        EXPECT_EQ (xml->getStringAttribute ("TOVI_PRESET_5"), "0");
        EXPECT_EQ (xml->getStringAttribute ("TOVI_PRESET_127"), "2159999");
        EXPECT_EQ (xml->getStringAttribute ("TOVI_PRESET_1"), "0");
        EXPECT_EQ (xml->getStringAttribute ("TOVI_PRESET_2"), "-1");
    }

    TEST (SavedState, RoundTripRestoresEverythingAndSavesTheSameBytes)
    {
        ProcessorHarness source;
        // Fills slots 1, 10, 19 and so on up to 127. The largest frame number, 127 * 12,345 =
        // 1,567,815, stays below the 2,160,000 frames of a day.
        for (int n = 1; n <= 127; n += 9)
        {
            source.setPointIn (timecodeFromFrameNumber (n * 12'345));
            source.processor.savePointInToPreset (n);
        }
        // Set after the loop, which uses the Point IN as its way to fill the slots; otherwise the
        // last slot's time would be left in it.
        source.setPointIn ({ 12, 34, 56, 17 });
        // Slot 10 is one the loop filled, with frame 123,450, or 01:22:18:00, so PRESET does not
        // point at an empty slot.
        source.set (ParamIds::preset, 10.0f);
        source.set (ParamIds::rateExpect, 1.0f);
        source.set (ParamIds::run, 1.0f);
        const auto saved = saveState (source.processor);

        GeneratorProcessor copy;
        restore (copy, saved);
        EXPECT_EQ (slotsOf (copy), slotsOf (source.processor));
        EXPECT_EQ (parametersOf (copy), parametersOf (source.processor));
        EXPECT_EQ (copy.getTargetTimecode(), source.processor.getTargetTimecode());

        const auto savedAgain = saveState (copy);
        // Equal values are not enough here: the blobs must match byte for byte, so a restored
        // state must not change the order or the format of what is saved next.
        EXPECT_EQ (savedAgain, saved);

        // Restoring again keeps each key once and in place.
        restore (copy, savedAgain);
        EXPECT_EQ (saveState (copy), saved);
    }

    //==============================================================================
    struct SlotValueCase
    {
        const char* name;
        // Goes into the root tag as it stands, so it has to be XML attribute text with its own
        // quotes.
        const char* attributes;
        // Counted from 1, as in the key. It may differ from the slot the attributes name, as in
        // the MissingKey case.
        int presetNumber;
        int32_t expected;
    };

    class RestoredSlotValues : public testing::TestWithParam<SlotValueCase> {};

    TEST_P (RestoredSlotValues, ReadAsLeadingIntegerInRangeElseEmpty)
    {
        const auto& c = GetParam();
        GeneratorProcessor p;
        // No case expects 555, so a slot that the restore leaves untouched fails the test instead
        // of passing with an old value.
        for (auto& slot : p.presetSlots)
            slot.store (555);

        restore (p, makeStateBlob (stateXml (c.attributes)));

        EXPECT_EQ (p.readPresetSlot (c.presetNumber), c.expected) << c.attributes;
        EXPECT_EQ (p.getPointInTimecode(), (Timecode { 7, 8, 9, 10 })) << "parameters are restored all the same";
    }

    // The limit is one day at 25 frames a second, 24 * 3600 * 25 = 2,160,000, itself excluded. A
    // key that is present but has no digits reads as 0, while a missing key gives -1. The two huge
    // values are 2^32 and 2^32 + 42; cut to 32 bits they would become 0 and 42, both valid frames.
    INSTANTIATE_TEST_SUITE_P (Values, RestoredSlotValues, testing::Values (
        SlotValueCase { "Plain", "TOVI_PRESET_4=\"90000\"", 4, 90'000 },
        SlotValueCase { "Zero", "TOVI_PRESET_4=\"0\"", 4, 0 },
        SlotValueCase { "LastFrameOfTheDay", "TOVI_PRESET_127=\"2159999\"", 127, 2'159'999 },
        SlotValueCase { "OneDayIsOutOfRange", "TOVI_PRESET_4=\"2160000\"", 4, -1 },
        SlotValueCase { "Negative", "TOVI_PRESET_4=\"-7\"", 4, -1 },
        SlotValueCase { "MissingKey", "TOVI_PRESET_5=\"100\"", 4, -1 },
        SlotValueCase { "KeyInOtherCase", "tovi_preset_4=\"100\"", 4, -1 },
        SlotValueCase { "NoDigits", "TOVI_PRESET_4=\"abc\"", 4, 0 },
        SlotValueCase { "Empty", "TOVI_PRESET_4=\"\"", 4, 0 },
        SlotValueCase { "LeadingSpace", "TOVI_PRESET_4=\" 42\"", 4, 42 },
        SlotValueCase { "TrailingJunk", "TOVI_PRESET_4=\"12xyz\"", 4, 12 },
        SlotValueCase { "PlusSign", "TOVI_PRESET_4=\"+42\"", 4, 42 },
        SlotValueCase { "Fraction", "TOVI_PRESET_4=\"42.9\"", 4, 42 },
        // Beyond 32 bits a value does not wrap round into a plausible frame number.
        SlotValueCase { "HugeWouldWrapToZero", "TOVI_PRESET_4=\"4294967296\"", 4, -1 },
        SlotValueCase { "HugeWouldWrapToFortyTwo", "TOVI_PRESET_4=\"4294967338\"", 4, -1 },
        SlotValueCase { "MostNegative", "TOVI_PRESET_4=\"-2147483648\"", 4, -1 },
        SlotValueCase { "ManyDigits", "TOVI_PRESET_4=\"000000000000000000000000000000042\"", 4, 42 }),
        CaseName{});

    TEST (SavedState, BlobWithoutPresetKeysEmptiesEverySlotAndRestoresParameters)
    {
        GeneratorProcessor p;
        // Slots start filled, so the -1 expected below shows that a missing key empties a slot and
        // does not merely leave it alone.
        for (auto& slot : p.presetSlots)
            slot.store (1234);

        restore (p, makeStateBlob (stateXml ("")));

        for (auto v : slotsOf (p))
            EXPECT_EQ (v, -1);
        EXPECT_EQ (p.getPointInTimecode(), (Timecode { 7, 8, 9, 10 }));
        // getRawParameterValue holds the value in the parameter's own range, so this is preset
        // number 3 itself, not the normalised value that getValue returns.
        EXPECT_EQ (p.parameters.getRawParameterValue ("PRESET")->load(), 3.0f);
        EXPECT_EQ (p.parameters.getRawParameterValue ("RATE_EXPECT")->load(), 2.0f);
    }

    TEST (SavedState, RootTagIsAcceptedInAnyCaseAndSavedAsTheOneTag)
    {
        GeneratorProcessor p;
        // The tag is lower case in both the opening and the closing tag, so the XML is well formed
        // and only the comparison of the root's name is put to the test.
        restore (p, makeStateBlob (stateXml ("TOVI_PRESET_2=\"25\"", "tovi_ltc_gen")));
        EXPECT_EQ (p.readPresetSlot (2), 25);
        EXPECT_EQ (p.getPointInTimecode().hours, 7);

        // Readers that compare the tag exactly must still find the state.
        const auto text = stateBlobText (saveState (p));
        EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TOVI_LTC_GEN ", 0), 0u) << text;
        EXPECT_NE (text.find ("</TOVI_LTC_GEN>"), std::string::npos) << text;
        EXPECT_EQ (text.find ("tovi_ltc_gen"), std::string::npos) << text;
    }

    TEST (SavedState, SlotsAreWrittenBeforeTheParametersChange)
    {
        // A listener on a parameter sees the restored slots already: whoever
        // reacts to the restored PRESET finds its slot filled.
        struct SlotWatcher : juce::AudioProcessorValueTreeState::Listener
        {
            GeneratorProcessor& p;
            // Neither a frame number nor the -1 of an empty slot, so a listener that was never
            // called can be told from one that saw an empty slot.
            int32_t slotSeen = -100;
            explicit SlotWatcher (GeneratorProcessor& proc) : p (proc) {}
            // Reads slot 3 because stateXml sets PRESET to 3. If the parameters were restored
            // first, this would see the new processor's empty slot.
            void parameterChanged (const juce::String&, float) override { slotSeen = p.readPresetSlot (3); }
        };

        GeneratorProcessor p;
        SlotWatcher watcher (p);
        p.parameters.addParameterListener ("PRESET", &watcher);
        restore (p, makeStateBlob (stateXml ("TOVI_PRESET_3=\"4321\"")));
        // The processor keeps only a pointer to the watcher, and the watcher, declared later, is
        // destroyed first. It has to be removed before the test ends.
        p.parameters.removeParameterListener ("PRESET", &watcher);

        EXPECT_EQ (watcher.slotSeen, 4321);
    }

    TEST (SavedState, LengthFieldLargerThanTheDataReadsWhatIsThere)
    {
        GeneratorProcessor p;
        const auto xml = stateXml ("TOVI_PRESET_9=\"99\"");
        // The field claims 1000 bytes more than the text has. Reading must stop at the end of the
        // block and still accept the state.
        restore (p, makeStateBlob (xml, (int64_t) xml.size() + 1000));
        EXPECT_EQ (p.readPresetSlot (9), 99);
    }

    //==============================================================================
    // States no version of ours writes, as hand-edited files or damaged blobs
    // bring them: a name given twice, a PARAM element given twice, a name
    // misspelled. What is restored is read as before (of a repeated attribute,
    // its first value; of repeated elements, the last), and saving that gives
    // a state that restores to exactly the same.
    struct OddStateCase
    {
        const char* name;
        std::string rootAttributes;
        // Stands before the PRESET and RATE_EXPECT elements that the test adds itself, so a case
        // leaves those two out.
        std::string params;
        Timecode pointIn;
        // Compared with the raw value of RUN: 1 for on, 0 for off.
        float run;
        int32_t slot4;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case by its name; without
    // it, a failure would show the bytes of the struct.
    void PrintTo (const OddStateCase& c, std::ostream* os) { *os << c.name; }

    class OddStates : public testing::TestWithParam<OddStateCase>
    {
    };

    TEST_P (OddStates, RestoreAsBeforeAndSaveWhatWasRestored)
    {
        const auto& c = GetParam();
        const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TOVI_LTC_GEN " + c.rootAttributes + ">" +
                         c.params +
                         "<PARAM id=\"PRESET\" value=\"4\"/><PARAM id=\"RATE_EXPECT\" value=\"2\"/></TOVI_LTC_GEN>";

        GeneratorProcessor first;
        restore (first, makeStateBlob (xml));
        EXPECT_EQ (first.getPointInTimecode(), c.pointIn);
        EXPECT_EQ (first.parameters.getRawParameterValue ("RUN")->load(), c.run);
        EXPECT_EQ (first.readPresetSlot (4), c.slot4);
        // This element comes after the odd ones, so it shows that they do not stop the reading of
        // what follows.
        EXPECT_EQ (first.parameters.getRawParameterValue ("RATE_EXPECT")->load(), 2.0f);

        const auto saved = saveState (first);
        GeneratorProcessor second;
        restore (second, saved);
        // The second processor is compared with the first and not with the odd text, because
        // saving may tidy the names. What must survive is the meaning: the saved state restores to
        // the same values and saves as the same bytes.
        EXPECT_EQ (parametersOf (second), parametersOf (first)) << stateBlobText (saved);
        EXPECT_EQ (slotsOf (second), slotsOf (first));
        EXPECT_EQ (saveState (second), saved);
    }

    const std::string minutesToFrames = "<PARAM id=\"MINUTES\" value=\"8\"/><PARAM id=\"SECONDS\" value=\"9\"/>"
                                        "<PARAM id=\"FRAMES\" value=\"10\"/>";

    // ElementGivenTwiceAndItsValueTwice shows both rules at once: the second MINUTES element beats
    // the 8 of the first, and of its values 20 and 30 the first counts, giving 20. In
    // NamesMisspelled, FAMES leaves FRAMES at 0, valwe leaves RUN at 0, and TOVI_PRESET4 lacks an
    // underscore, so slot 4 is empty.
    INSTANTIATE_TEST_SUITE_P (
        Names, OddStates,
        testing::Values (
            OddStateCase{"ValueGivenTwice",
                         "TOVI_PRESET_4=\"25\"",
                         "<PARAM id=\"HOURS\" value=\"7\" value=\"12\"/>" + minutesToFrames +
                             "<PARAM id=\"RUN\" value=\"1\"/>",
                         {7, 8, 9, 10},
                         1.0f,
                         25},
            // The element is HOURS's; saved with only its second id, it would be RUN's.
            OddStateCase{"IdGivenTwice",
                         "TOVI_PRESET_4=\"25\"",
                         "<PARAM id=\"HOURS\" id=\"RUN\" value=\"0\"/>" + minutesToFrames +
                             "<PARAM id=\"RUN\" value=\"1\"/>",
                         {0, 8, 9, 10},
                         1.0f,
                         25},
            OddStateCase{"ElementGivenTwiceAndItsValueTwice",
                         "TOVI_PRESET_4=\"25\"",
                         "<PARAM id=\"HOURS\" value=\"7\"/>" + minutesToFrames +
                             "<PARAM id=\"RUN\" value=\"1\"/><PARAM id=\"MINUTES\" value=\"20\" value=\"30\"/>",
                         {7, 20, 9, 10},
                         1.0f,
                         25},
            OddStateCase{"PresetKeyGivenTwice",
                         "TOVI_PRESET_4=\"25\" TOVI_PRESET_4=\"90000\"",
                         "<PARAM id=\"HOURS\" value=\"7\"/>" + minutesToFrames + "<PARAM id=\"RUN\" value=\"1\"/>",
                         {7, 8, 9, 10},
                         1.0f,
                         25},
            // A parameter without its element, or without its value, takes its default.
            OddStateCase{
                "NamesMisspelled",
                "TOVI_PRESET4=\"25\"",
                "<PARAM id=\"HOURS\" value=\"7\"/><PARAM id=\"MINUTES\" value=\"8\"/>"
                "<PARAM id=\"SECONDS\" value=\"9\"/><PARAM id=\"FAMES\" value=\"10\"/><PARAM id=\"RUN\" valwe=\"1\"/>",
                {7, 8, 9, 0},
                0.0f,
                -1}),
        CaseName{});

    //==============================================================================
    struct BadBlobCase
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    juce::MemoryBlock bytes (std::initializer_list<uint8_t> b)
    {
        // MemoryBlock copies the bytes, so the result does not depend on the initializer list,
        // whose array lives only until the end of the calling expression.
        return juce::MemoryBlock (std::data (b), b.size());
    }

    class BadBlobs : public testing::TestWithParam<BadBlobCase> {};

    TEST_P (BadBlobs, ChangeNothing)
    {
        ProcessorHarness h;
        // Slot, Point IN, RUN and PRESET are all given values of their own, so a blob that reset
        // the processor before being rejected would show up. Slot 9 holds 03:04:05:06, which is
        // frame 276,131.
        h.setPointIn ({ 3, 4, 5, 6 });
        h.processor.savePointInToPreset (9);
        h.set (ParamIds::run, 1.0f);
        h.set (ParamIds::preset, 9.0f);
        const auto before = saveState (h.processor);

        const auto& blob = GetParam().blob;
        // Called directly, with exactly the bytes of the case and their true size.
        h.processor.setStateInformation (blob.getData(), (int) blob.getSize());

        // Comparing saved blobs covers every slot, parameter and root attribute at once.
        EXPECT_EQ (saveState (h.processor), before);
        EXPECT_EQ (h.get (ParamIds::run), 1.0f);
    }

    // The damaged blobs below start from this text. If one were accepted, slot 1 would turn from
    // -1 to 1 and the saved state would differ.
    const auto goodXml = stateXml ("TOVI_PRESET_1=\"1\"");

    // EightBytes is a full header that promises one byte of text and has none. OtherMagic differs
    // from the right mark in a single bit. The length 0x80000010 is negative when read as a signed
    // 32-bit number. In UTF-8, 0xff never occurs, 0xe9 must be followed by continuation bytes and
    // not a space, and 0xe2 0x82 is a three-byte sequence without its third byte.
    INSTANTIATE_TEST_SUITE_P (Blobs, BadBlobs, testing::Values (
        BadBlobCase { "Empty", {} },
        BadBlobCase { "OneByte", bytes ({ 0x56 }) },
        BadBlobCase { "EightBytes", bytes ({ 0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0 }) },
        BadBlobCase { "OtherMagic", makeStateBlob (goodXml, -1, 0x21324357) },
        BadBlobCase { "LengthZero", makeStateBlob (goodXml, 0) },
        BadBlobCase { "LengthTopBitSet", makeStateBlob (goodXml, 0x80000010) },
        BadBlobCase { "NotXml", makeStateBlob ("this is not XML at all") },
        BadBlobCase { "TruncatedXml", makeStateBlob (goodXml.substr (0, goodXml.size() / 2)) },
        BadBlobCase { "OtherRootTag", makeStateBlob (stateXml ("TOVI_PRESET_1=\"1\"", "SOME_OTHER_PLUGIN")) },
        BadBlobCase { "InvalidUtf8", makeStateBlob ("<?xml version=\"1.0\"?> <TOVI_LTC_GEN TOVI_PRESET_1=\"\xff\xfe\"") },
        // JUCE's reader would run past the end of the broken sequence, or take in garbage.
        BadBlobCase { "InvalidUtf8InAWellFormedState", makeStateBlob (stateXml ("TOVI_PRESET_1=\"12\" NOTE=\"caf\xe9 \xff\"")) },
        BadBlobCase { "TruncatedUtf8AtTheEnd", makeStateBlob (stateXml ("TOVI_PRESET_1=\"12\"") + "\xe2\x82") },
        BadBlobCase { "Binary", bytes ({ 0x56, 0x43, 0x32, 0x21, 4, 0, 0, 0, 0xff, 0x00, 0x3c, 0x3e, 0 }) }),
        CaseName{});

    TEST (SavedState, NullOrNegativeSizedDataIsIgnored)
    {
        GeneratorProcessor p;
        p.presetSlots[0].store (77);
        p.setStateInformation (nullptr, 0);
        p.setStateInformation (nullptr, -5);
        // A valid state without slot keys: if the size of -1 were ignored and the pointer used,
        // slot 1 would be emptied to -1 instead of keeping 77.
        const auto good = makeStateBlob (stateXml (""));
        p.setStateInformation (good.getData(), -1);
        EXPECT_EQ (p.readPresetSlot (1), 77);
    }

    //==============================================================================
    struct WrapperCase
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        // Whether RUN is on at the end, and equally whether a listener may see it on at any point
        // of the restore.
        bool runAfterRestore;
    };

    class RestoreUnderWrapper : public testing::TestWithParam<WrapperCase> {};

    TEST_P (RestoreUnderWrapper, RunIsSwitchedOffOnlyInTheStandaloneApplication)
    {
        const auto& c = GetParam();
        ProcessorHarness source;
        source.set (ParamIds::run, 1.0f);
        source.processor.presetSlots[0].store (100);
        const auto saved = saveState (source.processor);

        // JUCE fixes wrapperType while the processor is constructed, so the scope has to be alive
        // at that moment and can end right after it. The pointer lets the processor outlive the
        // scope.
        auto restored = [&]
        {
            const WrapperTypeScope scope (c.wrapper);
            return std::make_unique<GeneratorProcessor>();
        }();
        // If the type had not taken hold, the cases would all test the same wrapper, so the test
        // stops here.
        ASSERT_EQ (restored->wrapperType, c.wrapper);

        // Every value RUN takes while the state is restored, as the audio
        // thread could read it at any moment.
        struct RunWatcher : juce::AudioProcessorValueTreeState::Listener
        {
            bool sawRunOn = false;
            // Latches: once RUN has been seen on, a later change to off does not clear it.
            void parameterChanged (const juce::String&, float value) override { sawRunOn = sawRunOn || value > 0.5f; }
        } watcher;

        restored->parameters.addParameterListener (ParamIds::run, &watcher);
        restore (*restored, saved);
        restored->parameters.removeParameterListener (ParamIds::run, &watcher);

        EXPECT_EQ (restored->parameters.getRawParameterValue ("RUN")->load() > 0.5f, c.runAfterRestore);
        // The final value alone would miss RUN going on and off again within the restore. The
        // plug-in cases expect true here, which shows that the watcher does notice the change.
        EXPECT_EQ (watcher.sawRunOn, c.runAfterRestore) << "RUN must never be on in the standalone application";
        EXPECT_EQ (restored->readPresetSlot (1), 100);
    }

    INSTANTIATE_TEST_SUITE_P (Wrappers, RestoreUnderWrapper, testing::Values (
        WrapperCase { "Standalone", juce::AudioProcessor::wrapperType_Standalone, false },
        WrapperCase { "Vst3", juce::AudioProcessor::wrapperType_VST3, true },
        WrapperCase { "Lv2", juce::AudioProcessor::wrapperType_LV2, true },
        WrapperCase { "Undefined", juce::AudioProcessor::wrapperType_Undefined, true }),
        CaseName{});
}

namespace
{
    //==============================================================================
    // A state saved by version 1.0.0. Every later version must keep loading it.
    TEST (SavedStateCompatibility, Version100StateRestoresAndSavesIdentically)
    {
        juce::MemoryBlock fixture;
        // The folder macro must expand to a string literal, as it is joined to the file name at
        // compile time.
        ASSERT_TRUE (juce::File (TOVI_PROCESSOR_FIXTURES "/state-1.0.0.bin").loadFileAsData (fixture));

        GeneratorProcessor p;
        restore (p, fixture);

        EXPECT_EQ (p.readPresetSlot (1), 0);
        EXPECT_EQ (p.readPresetSlot (2), 90'000);
        // Frame 899,262. This slot also gives the target timecode expected below.
        EXPECT_EQ (p.readPresetSlot (12), frameNumberFromTimecode ({ 9, 59, 30, 12 }));
        EXPECT_EQ (p.readPresetSlot (127), 2'159'999);
        // Neighbours of the filled slots 2, 12 and 127, so an index shifted by one in either
        // direction would be caught.
        for (auto n : { 3, 11, 13, 126 })
            EXPECT_EQ (p.readPresetSlot (n), -1);

        EXPECT_EQ (p.getPointInTimecode(), (Timecode { 10, 30, 15, 5 }));
        EXPECT_EQ (p.getTargetTimecode(), (Timecode { 9, 59, 30, 12 }));
        EXPECT_EQ (p.parameters.getRawParameterValue ("RATE_EXPECT")->load(), 2.0f);
        EXPECT_EQ (p.parameters.getRawParameterValue ("RUN")->load(), 1.0f);

        // Saved again, it holds every attribute and parameter of the fixture
        // with its value, and besides them only what later versions added,
        // at their defaults.
        const auto xmlOf = [] (const juce::MemoryBlock& b)
        { return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize()); };
        // Parsed from the fixture itself, not from the restored processor, so that an error in
        // restoring cannot hide in both sides of the comparison.
        const auto before = xmlOf (fixture);
        const auto after = xmlOf (saveState (p));
        ASSERT_NE (before, nullptr);
        ASSERT_NE (after, nullptr);

        juce::StringPairArray added;
        for (int i = 0; i < after->getNumAttributes(); ++i)
            if (! before->hasAttribute (after->getAttributeName (i)))
                added.set (after->getAttributeName (i), after->getAttributeValue (i));
            else
                EXPECT_EQ (after->getAttributeValue (i), before->getStringAttribute (after->getAttributeName (i)));

        // The loop above visits only what the new state has. This one goes the other way and finds
        // an attribute that was dropped.
        for (int i = 0; i < before->getNumAttributes(); ++i)
            EXPECT_TRUE (after->hasAttribute (before->getAttributeName (i))) << before->getAttributeName (i);

        for (auto* param : after->getChildIterator())
        {
            const auto id = param->getStringAttribute ("id");
            // Elements are matched by id and not by position, so new parameters may stand between
            // the old ones.
            if (auto* old = before->getChildByAttribute ("id", id))
                EXPECT_EQ (param->getStringAttribute ("value"), old->getStringAttribute ("value")) << id;
            else
                added.set (id, param->getStringAttribute ("value"));
        }

        // The five are FRAME_RATE, LEVEL, USER_BITS, MODE and STOPPED. As the loop above passes
        // over saved elements only, this count is what reveals a lost one.
        EXPECT_EQ (after->getNumChildElements(), before->getNumChildElements() + 5);
        // The description lists pairs in the order they were added, attributes before parameters,
        // and ends each with a comma and a space. A new attribute or parameter has to be added
        // here with its default, and a new parameter in the count above too.
        EXPECT_EQ (added.getDescription(), "TOVI_USER_BITS = 00000000, TOVI_DATE = 2000-01-01, FRAME_RATE = 2.0, "
                                           "LEVEL = -6.020599365234375, USER_BITS = 0.0, MODE = 0.0, STOPPED = 0.0, ");
    }
}
