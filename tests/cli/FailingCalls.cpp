// Preloaded into tovi-ltc by the tests (LD_PRELOAD) to make the system calls
// on its temporary ".part" file fail, or to stop the program while it
// writes, at a point the test chooses. Every other call goes through.
//
// TOVI_FAIL=fsync|close|rename  fail that call on the temporary file, with
//                               errno TOVI_FAIL_ERRNO (default EIO)
// TOVI_FAIL=stop-writing        stop (SIGSTOP) before the second write to the
//                               temporary file, the first after its header

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    bool endsWithPart (const char* path)
    {
        const auto length = path == nullptr ? 0 : std::strlen (path);
        return length >= 5 && std::strcmp (path + length - 5, ".part") == 0;
    }

    bool isTemporaryFile (int fd)
    {
        char link[64], target[4096];
        std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
        const auto length = ::readlink (link, target, sizeof (target) - 1);

        if (length <= 0)
            return false;

        target[length] = '\0';
        return endsWithPart (target);
    }

    bool asked (const char* what)
    {
        const auto* fault = std::getenv ("TOVI_FAIL");
        return fault != nullptr && std::strcmp (fault, what) == 0;
    }

    int fail()
    {
        const auto* number = std::getenv ("TOVI_FAIL_ERRNO");
        errno = number != nullptr ? std::atoi (number) : EIO;
        return -1;
    }

    template <typename Function>
    Function real (const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
    }
} // namespace

extern "C" int fsync (int fd)
{
    static const auto next = real<int (*) (int)> ("fsync");

    if (asked ("fsync") && isTemporaryFile (fd))
        return fail();

    return next (fd);
}

extern "C" int close (int fd)
{
    static const auto next = real<int (*) (int)> ("close");

    // As on Linux, the descriptor is gone even when close reports an error.
    if (asked ("close") && isTemporaryFile (fd))
    {
        next (fd);
        return fail();
    }

    return next (fd);
}

extern "C" int rename (const char* from, const char* to)
{
    static const auto next = real<int (*) (const char*, const char*)> ("rename");
    return asked ("rename") && endsWithPart (from) ? fail() : next (from, to);
}

extern "C" int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static const auto next = real<int (*) (int, const char*, int, const char*, unsigned int)> ("renameat2");
    return asked ("rename") && endsWithPart (from) ? fail() : next (fromFolder, from, toFolder, to, flags);
}

extern "C" int link (const char* from, const char* to)
{
    static const auto next = real<int (*) (const char*, const char*)> ("link");
    return asked ("rename") && endsWithPart (from) ? fail() : next (from, to);
}

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    static const auto next = real<ssize_t (*) (int, const void*, size_t)> ("write");
    static int writesToTemporaryFile = 0;

    if (asked ("stop-writing") && isTemporaryFile (fd) && ++writesToTemporaryFile == 2)
        ::raise (SIGSTOP);

    return next (fd, data, size);
}
