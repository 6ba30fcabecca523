// The plug-in's state inside VST3 preset files (.vstpreset), through which
// VST3 hosts load and save a plug-in's settings: a header naming the plug-in's
// class, chunks of data, and a list of the chunks at the end. The component's
// chunk ("Comp") holds what the plug-in's getState writes.
//
//   tovi_vst3_preset_state wrap PRESET.ttl CLASS_ID FILE.vstpreset
//     Writes a VST3 preset of the plug-in class CLASS_ID (32 hexadecimal
//     digits, as hosts list it) whose component state is the state held in
//     the LV2 preset PRESET.ttl: both formats of the plug-in load one state.
//   tovi_vst3_preset_state check FILE.vstpreset HH:MM:SS:FF RUN [ID=VALUE | N=HH:MM:SS:FF]...
//     Checks the state in a VST3 preset that a host saved, as
//     tovi_lv2_preset_state checks an LV2 one.

#include "CheckToolArguments.h"
#include "PresetStateCheck.h"

#include <cstring>
#include <iostream>

namespace
{
    // The header: "VST3", the format version, the class ID in ASCII, and the
    // position of the chunk list. All numbers are little-endian.
    constexpr int headerSize = 4 + 4 + 32 + 8;
    constexpr int formatVersion = 1;

    int wrapState (const juce::File& lv2Preset, const juce::String& classId, const juce::File& file)
    {
        if (classId.length() != 32 || !classId.containsOnly ("0123456789ABCDEFabcdef"))
            return fail ("not a class ID of 32 hexadecimal digits: " + classId);

        juce::MemoryBlock state;

        if (!stateFromLv2Preset (lv2Preset, state))
            return 1;

        juce::MemoryOutputStream out;
        out.write ("VST3", 4);
        out.writeInt (formatVersion);
        out.write (classId.toUpperCase().toRawUTF8(), 32);
        out.writeInt64 (headerSize + (juce::int64)state.getSize());
        out.write (state.getData(), state.getSize());
        out.write ("List", 4);
        out.writeInt (1);
        out.write ("Comp", 4);
        out.writeInt64 (headerSize);
        out.writeInt64 ((juce::int64)state.getSize());

        if (!file.getParentDirectory().createDirectory() || !file.replaceWithData (out.getData(), out.getDataSize()))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << "VST3 preset of " << state.getSize() << " bytes of state in " << file.getFullPathName()
                  << std::endl;
        return 0;
    }

    /** The component's chunk of a VST3 preset file; false, with a message
        printed, when the file is not one or has none.
    */
    bool componentState (const juce::File& file, juce::MemoryBlock& state)
    {
        juce::MemoryBlock data;

        if (!file.loadFileAsData (data) || data.getSize() < (size_t)headerSize ||
            std::memcmp (data.getData(), "VST3", 4) != 0)
        {
            fail (file.getFullPathName() + " is not a VST3 preset");
            return false;
        }

        juce::MemoryInputStream in (data, false);
        in.setPosition (4 + 4 + 32);
        const auto listPosition = in.readInt64();

        char id[5] = {};

        if (listPosition < headerSize || !in.setPosition (listPosition) || in.read (id, 4) != 4 ||
            juce::String (id) != "List")
        {
            fail (file.getFullPathName() + " has no chunk list");
            return false;
        }

        const auto count = in.readInt();

        for (int i = 0; i < count && !in.isExhausted(); ++i)
        {
            in.read (id, 4);
            const auto offset = in.readInt64();
            const auto size = in.readInt64();

            if (juce::String (id) == "Comp")
            {
                if (offset < headerSize || size <= 0 || offset + size > (juce::int64)data.getSize())
                    break;

                state.replaceAll (static_cast<const char*> (data.getData()) + offset, (size_t)size);
                return true;
            }
        }

        fail (file.getFullPathName() + " holds no component state");
        return false;
    }

    int checkPreset (const juce::File& file, const Timecode& pointIn, int run, const std::map<int, Timecode>& slots,
                     const std::map<juce::String, double>& parameters)
    {
        juce::MemoryBlock state;

        if (!componentState (file, state))
            return 1;

        // JUCE's VST3 wrapper appends data of its own after the plug-in's
        // state, which the state's length field leaves out.
        return checkSavedState (state, file.getFileName(), pointIn, run, slots, parameters);
    }
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::map<int, Timecode> slots;
    std::map<juce::String, double> parameters;
    Timecode pointIn;

    if (args[0] == "wrap" && args.size() == 4)
        return wrapState (cwd.getChildFile (args[1]), args[2], cwd.getChildFile (args[3]));

    if (args[0] == "check" && args.size() >= 4 && parseTimecode (args[2], pointIn) &&
        (args[3] == "0" || args[3] == "1") && parseSlotsAndParameters (args, 4, slots, parameters))
        return checkPreset (cwd.getChildFile (args[1]), pointIn, args[3].getIntValue(), slots, parameters);

    return fail ("usage: tovi_vst3_preset_state wrap PRESET.ttl CLASS_ID FILE.vstpreset\n"
                 "       tovi_vst3_preset_state check FILE.vstpreset HH:MM:SS:FF RUN [ID=VALUE | N=HH:MM:SS:FF]...");
}
