#pragma once

#include <juce_events/juce_events.h>

/** Passes the requests to end that reach a Linux application as signals,
    SIGTERM from the system (shutdown, logout, kill) and SIGINT from a terminal
    (Ctrl+C), to JUCEApplicationBase::systemRequestedQuit on the message
    thread, as JUCE does for the other platforms' quit requests. Without it
    SIGTERM ends the process on the spot and SIGINT quits without asking the
    application.

    The handler writes a byte into a pipe that the message loop watches, so
    the watcher costs nothing until a signal comes: no timer wakes the
    application to look for one.

    One at a time, created on the message thread; it takes the two signals
    over for its lifetime.
*/
class QuitSignalWatcher
{
public:
    explicit QuitSignalWatcher (juce::JUCEApplicationBase& application);
    ~QuitSignalWatcher();

private:
    void quitSignalArrived (int readEnd);

    juce::JUCEApplicationBase& application;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};
