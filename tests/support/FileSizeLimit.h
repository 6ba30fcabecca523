#pragma once

#include <csignal>
#include <sys/resource.h>

/** For its lifetime no file that this process writes may grow past the given
    size: a write across the limit comes up short, and the next one fails
    (EFBIG). The process ignores SIGXFSZ meanwhile, which would end it. A real
    write failure, in this process, for the one call a test makes under it.
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        applied = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool isApplied() const noexcept { return applied; }

private:
    rlimit previous{};
    void (*previousHandler) (int) = SIG_DFL;
    bool applied = false;
};
