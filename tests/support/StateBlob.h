#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/** Builds saved-state blobs by hand: magic, length, XML text, zero byte. */
inline juce::MemoryBlock makeStateBlob (const std::string& xmlText, int64_t lengthField = -1,
                                        uint32_t magic = 0x21324356)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) (lengthField >= 0 ? lengthField : (int64_t) xmlText.size()));
    out.write (xmlText.data(), xmlText.size());
    out.writeByte (0);
    out.flush();
    return block;
}

/** The XML text of a blob, without header and terminating zero. */
inline std::string stateBlobText (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}
