#pragma once

#include "engine/LtcFrame.h"

#include <string>

/** A frame's 80 bits as text, bit 0 first, in groups of eight: the form in
    which tests write the frames they expect by hand.
*/
inline std::string bitsAsGroupsOfEight (const LtcFrameBits& bits)
{
    std::string s;

    for (size_t i = 0; i < bits.size(); ++i)
    {
        if (i > 0 && i % 8 == 0)
            s += ' ';
        s += bits[i] != 0 ? '1' : '0';
    }

    return s;
}
