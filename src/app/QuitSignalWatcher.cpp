#include "QuitSignalWatcher.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#if JUCE_LINUX || JUCE_BSD
#include <fcntl.h>
#include <unistd.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** The pipe from the signal handler to the message loop. Made once and
        kept open for the life of the process: a handler still running on
        another thread while a watcher goes can then never write into a
        descriptor that has been closed and handed out again.
    */
    struct QuitPipe
    {
        int readEnd = -1;
        int writeEnd = -1;
    };

    std::atomic<int> handlerWriteEnd{-1};
    static_assert (std::atomic<int>::is_always_lock_free, "read inside a signal handler");

    const QuitPipe& quitPipe()
    {
        static const QuitPipe pipe = []
        {
            QuitPipe made;
            int ends[2];

            if (::pipe (ends) == 0)
            {
                // Neither end ever blocks: a burst of signals that fills the
                // pipe loses only requests that are already pending.
                for (auto end : ends)
                {
                    ::fcntl (end, F_SETFL, ::fcntl (end, F_GETFL) | O_NONBLOCK);
                    ::fcntl (end, F_SETFD, FD_CLOEXEC);
                }

                made.readEnd = ends[0];
                made.writeEnd = ends[1];
            }

            return made;
        }();

        return pipe;
    }

    void onQuitSignal (int)
    {
        const auto savedErrno = errno;
        const auto end = handlerWriteEnd.load();

        if (end >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (end, &byte, 1);
        }

        errno = savedErrno;
    }

    void setHandler (void (*handler) (int))
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (SIGTERM, &action, nullptr);
        sigaction (SIGINT, &action, nullptr);
    }

    /** Empties the pipe; true when it held anything. */
    bool drain (int readEnd)
    {
        bool any = false;
        char bytes[64];

        while (::read (readEnd, bytes, sizeof (bytes)) > 0)
            any = true;

        return any;
    }
} // namespace
#endif

QuitSignalWatcher::QuitSignalWatcher (juce::JUCEApplicationBase& app) : application (app)
{
#if JUCE_LINUX || JUCE_BSD
    const auto& pipe = quitPipe();

    if (pipe.readEnd < 0)
        return; // no descriptors left: the signals keep their default action

    readEnd = pipe.readEnd;
    drain (readEnd); // a request to an earlier watcher is not one to this one
    handlerWriteEnd.store (pipe.writeEnd);
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd) { quitSignalArrived (fd); });
    setHandler (onQuitSignal);
#endif
}

QuitSignalWatcher::~QuitSignalWatcher()
{
#if JUCE_LINUX || JUCE_BSD
    if (readEnd < 0)
        return;

    setHandler (SIG_DFL);
    handlerWriteEnd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
#endif
}

void QuitSignalWatcher::quitSignalArrived (int fd)
{
#if JUCE_LINUX || JUCE_BSD
    // Several signals before the message loop came round are one request.
    if (drain (fd))
        application.systemRequestedQuit();
#else
    juce::ignoreUnused (fd);
#endif
}
