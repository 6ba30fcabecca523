#pragma once

namespace juce
{
    // JUCE's message loop on Linux calls this for each message; the tests have
    // no loop of their own running.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Delivers every message posted so far, as the running application's loop
    would: what text fields post on Return, Escape or a lost focus, the
    window's own events.
*/
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
