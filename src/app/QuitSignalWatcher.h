#pragma once

#include <juce_events/juce_events.h>

/** Passes the requests to end that reach a Linux application as signals,
    SIGTERM from the system (shutdown, logout, kill) and SIGINT from a terminal
    (Ctrl+C), to JUCEApplicationBase::systemRequestedQuit on the message
    thread, as JUCE does for the other platforms' quit requests. Without it
    SIGTERM ends the process on the spot and SIGINT quits without asking the
    application.

    One at a time; it takes the two signals over for its lifetime.
*/
class QuitSignalWatcher : private juce::Timer
{
public:
    explicit QuitSignalWatcher (juce::JUCEApplicationBase& application);
    ~QuitSignalWatcher() override;

private:
    void timerCallback() override;

    juce::JUCEApplicationBase& application;

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};
