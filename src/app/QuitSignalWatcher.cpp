#include "QuitSignalWatcher.h"

#include <atomic>
#include <csignal>

namespace
{
    // Set by the signal handler, taken on the message thread.
    std::atomic<bool> quitRequested{false};
    static_assert (std::atomic<bool>::is_always_lock_free, "written inside a signal handler");

    void onQuitSignal (int) { quitRequested.store (true); }

    void setHandler (void (*handler) (int))
    {
#if JUCE_LINUX || JUCE_BSD
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, nullptr);
        sigaction (SIGINT, &action, nullptr);
#else
        juce::ignoreUnused (handler);
#endif
    }
} // namespace

QuitSignalWatcher::QuitSignalWatcher (juce::JUCEApplicationBase& app) : application (app)
{
    quitRequested.store (false);
    setHandler (onQuitSignal);
    startTimer (100);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    stopTimer();
    setHandler (SIG_DFL);
}

void QuitSignalWatcher::timerCallback()
{
    if (quitRequested.exchange (false))
        application.systemRequestedQuit();
}
