#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

/** Puts an event at the end of the buffer whatever its position, as a host
    that fills the buffer itself may: addEvent() would sort it in.
*/
inline void appendUnsorted (juce::MidiBuffer& midi, const juce::MidiMessage& message, int position)
{
    // MidiBuffer's own layout: position, size, bytes.
    const auto size = (uint16_t)message.getRawDataSize();
    const auto at = (int32_t)position;
    const auto offset = midi.data.size();
    midi.data.insertMultiple (offset, 0, (int)(sizeof (at) + sizeof (size) + size));
    auto* d = midi.data.begin() + offset;
    std::memcpy (d, &at, sizeof (at));
    std::memcpy (d + sizeof (at), &size, sizeof (size));
    std::memcpy (d + sizeof (at) + sizeof (size), message.getRawData(), size);
}
