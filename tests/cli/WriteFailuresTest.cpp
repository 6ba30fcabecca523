// Writing that fails or is interrupted at any point leaves no file behind
// (and an older file in place), says why, and exits 1; a signal ends the
// program as it would have, after the temporary file is removed.

#include "ToolProcess.h"

#include "support/CaseName.h"
#include "support/ScratchMount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace
{
    std::string pathIn (const ScratchFolder& scratch, const std::string& name)
    {
        return scratch.folder.getFullPathName().toStdString() + "/" + name;
    }

    std::string readText (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
    }

    // A write that fails half way (here a file-size limit of 64 blocks)
    // removes what was written.
    TEST (RenderFailure, FailedWriteLeavesNoFile)
    {
        ScratchFolder scratch;
        const auto out = pathIn (scratch, "ltc.wav");
        const auto outcome = ToolProcess ({"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\" \"$@\"", toolPath(), "render",
                                           "--duration", "250", "-o", out})
                                 .wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_NE (outcome.errorText.find ("cannot write '" + out + "': File too large"), std::string::npos)
            << outcome.errorText;
        EXPECT_TRUE (scratch.contents().isEmpty()) << scratch.contents().joinIntoString (", ");
    }

    // A disk that fills up while writing keeps the file that --force was to
    // replace, whole.
    TEST (RenderFailure, FullDiskKeepsTheOlderFile)
    {
        ScratchFolder scratch;
        const auto folder = pathIn (scratch, "small");
        ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
        ScratchMount mount (folder, "size=256k");

        if (!mount.mounted())
            GTEST_SKIP() << mount.whyNot();

        const auto out = folder + "/ltc.wav";
        const std::string older (100'000, 'o');
        std::ofstream (out, std::ios::binary) << older;

        const auto outcome = ToolProcess ({toolPath(), "render", "-d", "50", "--force", "-o", out}).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_EQ (outcome.errorText, "tovi-ltc: cannot write '" + out + "': No space left on device\n");
        EXPECT_EQ (namesIn (folder), std::vector<std::string>{"ltc.wav"});
        EXPECT_EQ (readText (out), older);
    }

    //==============================================================================
    struct FailingCall
    {
        const char* name;
        const char* call;
        int error;
        std::string message; // after "cannot write 'FILE': ", with {out} for FILE
    };

    class FailingCallAtTheEnd : public testing::TestWithParam<FailingCall>
    {
    };

    // The last steps of a file: the data to the disk, the descriptor closed
    // (where network file systems report a failed write), the name given.
    TEST_P (FailingCallAtTheEnd, LeavesNoFileAndKeepsTheOlderOne)
    {
        const auto& c = GetParam();

        for (const bool replacing : {false, true})
        {
            ScratchFolder scratch;
            const auto out = pathIn (scratch, "ltc.wav");

            if (replacing)
                std::ofstream (out, std::ios::binary) << "an older file";

            std::vector<std::string> argv{toolPath(), "render", "-d", "25", "-o", out};

            if (replacing)
                argv.push_back ("--force");

            const auto outcome = ToolProcess (argv, {{}, -1, failingCallsEnvironment (c.call, c.error)}).wait();

            EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
            const auto message = juce::String (c.message).replace ("{out}", out).toStdString();
            EXPECT_EQ (outcome.errorText, "tovi-ltc: cannot write '" + out + "': " + message + "\n");
            EXPECT_EQ (scratch.contents(), replacing ? juce::StringArray ("ltc.wav") : juce::StringArray());

            if (replacing)

            {

                EXPECT_EQ (readText (out), "an older file");
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        Calls, FailingCallAtTheEnd,
        testing::Values (FailingCall{"Fsync", "fsync", EIO, "Input/output error"},
                         FailingCall{"FsyncNoSpace", "fsync", ENOSPC, "No space left on device"},
                         FailingCall{"Close", "close", EDQUOT, "Disk quota exceeded"},
                         FailingCall{"Rename", "rename", ENOSPC,
                                     "the finished file could not be renamed to '{out}': No space left on device"}),
        CaseName{});

    //==============================================================================
    struct Interruption
    {
        std::string name;
        int signalNumber;
    };

    /** Every signal that ends a program and may be caught. */
    std::vector<Interruption> catchableEndingSignals()
    {
        std::vector<Interruption> result;

        for (int s = 1; s < SIGRTMIN; ++s)
        {
            switch (s)
            {
                case SIGKILL:
                case SIGSTOP:
                case SIGCHLD:
                case SIGCONT:
                case SIGURG:
                case SIGWINCH:
                case SIGTSTP:
                case SIGTTIN:
                case SIGTTOU:
                case SIGXFSZ: // ignored, so that a size limit fails a write instead
                    continue;

                default:
                    if (const auto* abbreviation = ::sigabbrev_np (s))
                        result.push_back ({std::string ("SIG") + abbreviation, s});
            }
        }

        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            result.push_back ({"SIGRTMIN_" + std::to_string (s - SIGRTMIN), s});

        return result;
    }

    class RenderInterrupted : public testing::TestWithParam<Interruption>
    {
    };

    // The program stops itself at its first samples, so the signal always
    // comes while the file is being written, however busy the machine is.
    TEST_P (RenderInterrupted, LeavesNoFileAndEndsByTheSignal)
    {
        const auto signalNumber = GetParam().signalNumber;
        ScratchFolder scratch;
        const auto out = pathIn (scratch, "ltc.wav");

        auto environment = failingCallsEnvironment ("stop-writing");
        // A sanitizer's own handlers for faults would report instead of
        // cleaning up; a user's signal is what is tested here.
        for (const auto* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            environment.push_back (std::string (sanitizer) +
                                   "=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0");

        ToolProcess tool ({toolPath(), "render", "--duration", "250", "-o", out}, {{}, -1, environment});
        ASSERT_TRUE (tool.waitUntilStopped()) << tool.wait().errorText;
        ASSERT_EQ (scratch.contents().size(), 1) << "the temporary file is there";

        tool.sendSignal (signalNumber);
        tool.sendSignal (SIGCONT);
        const auto outcome = tool.wait();

        EXPECT_EQ (outcome.killedBy, signalNumber) << "exit code " << outcome.exitCode << ": " << outcome.errorText;
        EXPECT_TRUE (scratch.contents().isEmpty()) << scratch.contents().joinIntoString (", ");
    }

    INSTANTIATE_TEST_SUITE_P (Signals, RenderInterrupted, testing::ValuesIn (catchableEndingSignals()), CaseName{});

    // Started with SIGHUP ignored (nohup), a hang-up changes nothing.
    TEST (RenderInterrupted, IgnoredSignalStaysIgnored)
    {
        ScratchFolder scratch;
        const auto out = pathIn (scratch, "ltc.wav");
        ToolProcess tool (
            {"/bin/sh", "-c", "trap '' HUP && exec \"$0\" \"$@\"", toolPath(), "render", "-d", "25", "-o", out},
            {{}, -1, failingCallsEnvironment ("stop-writing")});
        ASSERT_TRUE (tool.waitUntilStopped()) << tool.wait().errorText;

        tool.sendSignal (SIGHUP);
        tool.sendSignal (SIGCONT);
        const auto outcome = tool.wait();

        EXPECT_EQ (outcome.exitCode, 0) << outcome.errorText;
        EXPECT_EQ (scratch.contents(), juce::StringArray ("ltc.wav"));
    }

    //==============================================================================
    struct EarlyClose
    {
        const char* name;
        bool sigpipeIgnored;
    };

    class ReaderClosesEarly : public testing::TestWithParam<EarlyClose>
    {
    };

    // "tovi-ltc render ... -o - | head -c 1000": as any tool in a pipe, it
    // ends by SIGPIPE without a word; where SIGPIPE is ignored the failed
    // write is reported.
    TEST_P (ReaderClosesEarly, EndsTheRender)
    {
        int fds[2];
        ASSERT_EQ (::pipe2 (fds, O_CLOEXEC), 0);

        std::vector<std::string> argv{toolPath(), "render", "-d", "2500", "-o", "-"};

        if (GetParam().sigpipeIgnored)
            argv.insert (argv.begin(), {"/bin/sh", "-c", "trap '' PIPE && exec \"$0\" \"$@\""});

        ToolProcess tool (argv, {{}, fds[1], {}});
        ::close (fds[1]);

        char header[1000];
        size_t got = 0;

        while (got < sizeof (header))
        {
            const auto n = ::read (fds[0], header + got, sizeof (header) - got);
            ASSERT_GT (n, 0);
            got += (size_t)n;
        }

        EXPECT_EQ (std::memcmp (header, "RIFF", 4), 0);
        ::close (fds[0]);
        const auto outcome = tool.wait();

        if (GetParam().sigpipeIgnored)
        {
            EXPECT_EQ (outcome.exitCode, 1);
            EXPECT_EQ (outcome.errorText, "tovi-ltc: cannot write standard output: Broken pipe\n");
        }
        else
        {
            EXPECT_EQ (outcome.killedBy, SIGPIPE) << outcome.exitCode << ": " << outcome.errorText;
            EXPECT_EQ (outcome.errorText, "");
        }
    }

    INSTANTIATE_TEST_SUITE_P (Pipes, ReaderClosesEarly,
                              testing::Values (EarlyClose{"SigpipeDefault", false}, EarlyClose{"SigpipeIgnored", true}),
                              CaseName{});
} // namespace
