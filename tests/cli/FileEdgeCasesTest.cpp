// The output file as users meet it: folders they may not write, symbolic
// links, files they replace, sticky folders, long and odd names, and the
// help going into a full device.

#include "ToolProcess.h"

#include "support/CaseName.h"
#include "support/ScratchMount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // 44 header bytes and 48000 samples of 3 bytes give 144044. The tests here pass no rate,
    // channel or bit options, so this number holds only while the program's defaults are 48000 Hz,
    // mono and 24 bits.
    constexpr int64_t oneSecondFileSize = 44 + 48000 * 3; // mono, 24 bits

    // Joins plain bytes, so a name that is not valid UTF-8 reaches the system calls unchanged.
    // Links in the path are not resolved.
    std::string pathIn (const ScratchFolder& scratch, const std::string& name)
    {
        return scratch.folder.getFullPathName().toStdString() + "/" + name;
    }

    void writeText (const std::string& path, const std::string& text)
    {
        // The stream is a temporary, destroyed at the end of this statement, so the text is in the
        // file before the next call looks at it. An existing file is cut to nothing first.
        std::ofstream (path, std::ios::binary) << text;
    }

    std::string readText (const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so a comparison with the text it
        // should hold fails.
        std::ifstream in (path, std::ios::binary);
        return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
    }

    // Looks at the path itself and does not follow a link, unlike stat. That lets the tests tell a
    // link that was kept from one replaced by a file.
    struct stat linkStatus (const std::string& path)
    {
        // Zeroed so that a path that does not exist shows size 0 and no file type, which fails the
        // expectations instead of comparing random bytes.
        struct stat st = {};
        ::lstat (path.c_str(), &st);
        return st;
    }

    // 25 frames at 25 frames a second are one second, the length behind oneSecondFileSize. The
    // caller adds the output path, and --force where it is wanted.
    std::vector<std::string> renderOneSecond (std::vector<std::string> more)
    {
        std::vector<std::string> argv{toolPath(), "render", "-d", "25"};
        argv.insert (argv.end(), more.begin(), more.end());
        return argv;
    }

    // Searches for a part of the message, so a test can leave out the wording around it.
    bool mentions (const ProcessOutcome& outcome, const std::string& text)
    {
        return outcome.errorText.find (text) != std::string::npos;
    }

    //==============================================================================
    TEST (UnwritableFolder, ReadOnlyFileSystem)
    {
        ScratchFolder scratch;
        const auto folder = pathIn (scratch, "read-only");
        ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
        // Declared after the scratch folder, so it is destroyed before the folder it lies in.
        ScratchMount mount (folder, "size=64k", true);

        if (!mount.mounted())
            GTEST_SKIP() << mount.whyNot();

        const auto outcome = ToolProcess (renderOneSecond ({"-o", folder + "/ltc.wav"})).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        // The message must name the file as given, then the folder where creating a file failed,
        // then the system's reason.
        EXPECT_TRUE (mentions (outcome, "cannot write '" + folder + "/ltc.wav': cannot create a file in the folder '" +
                                            folder + "': Read-only file system"))
            << outcome.errorText;
        // Neither the output nor a temporary file may appear.
        EXPECT_TRUE (namesIn (folder).empty());
    }

    // Root may write anywhere, so as root the program runs as another user.
    TEST (UnwritableFolder, NoWritePermission)
    {
        ScratchFolder scratch;
        const auto folder = pathIn (scratch, "closed");
        // The other user needs search permission on the outer folder. Without it, the path would
        // be refused before the closed folder is reached.
        ASSERT_EQ (::chmod (scratch.folder.getFullPathName().toRawUTF8(), 0755), 0);
        ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
        // 0555 lets everyone enter and list the folder but not create files in it. The write bit
        // comes back at the end of the test.
        ASSERT_EQ (::chmod (folder.c_str(), 0555), 0);

        auto argv = renderOneSecond ({"-o", folder + "/ltc.wav"});
        const auto outcome = ToolProcess (runsAsRoot() ? asUser (otherUser, argv) : argv).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "cannot create a file in the folder '" + folder + "': Permission denied"))
            << outcome.errorText;
        EXPECT_TRUE (namesIn (folder).empty());
        ::chmod (folder.c_str(), 0755);
    }

    //==============================================================================
    // Refused at once: a render that began would stop itself at its first
    // samples (see FailingCalls.cpp) and fail the test.
    testing::AssertionResult refusedBeforeRendering (ToolProcess& tool, ProcessOutcome& outcome)
    {
        // The stop comes before the second write to the temporary file, so stopping means that
        // rendering was under way. The outcome is then left unset, and callers must assert on the
        // result before they read it.
        if (tool.waitUntilStopped())
            return testing::AssertionFailure() << "it began to render";

        outcome = tool.wait();
        return testing::AssertionSuccess();
    }

    // A day of mono 24-bit samples at 192000 Hz is 86400 x 192000 x 3 = 49766400000 bytes. A
    // refusal that came only after the render could not go unnoticed: the preloaded write would
    // stop the program long before.
    TEST (SymbolicLinkAsOutput, DanglingLinkIsRefusedBeforeRendering)
    {
        ScratchFolder scratch;
        const auto link = pathIn (scratch, "ltc.wav");
        // The link text is relative and so counts from the link's folder. The message must show
        // the full path it leads to.
        ASSERT_EQ (::symlink ("missing.wav", link.c_str()), 0);

        ToolProcess tool ({toolPath(), "render", "-d", "24:00:00:00", "-r", "192000", "-o", link},
                          {{}, -1, failingCallsEnvironment ("stop-writing")});
        ProcessOutcome outcome;
        ASSERT_TRUE (refusedBeforeRendering (tool, outcome));

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "'" + link + "' is a symbolic link to '" + pathIn (scratch, "missing.wav") +
                                            "', which does not exist; add --force to write the file it points to"))
            << outcome.errorText;
        // Just the link is left: the missing target was not created, and no temporary file
        // remains.
        EXPECT_EQ (namesIn (scratch.folder.getFullPathName().toStdString()), std::vector<std::string>{"ltc.wav"});
        EXPECT_TRUE (S_ISLNK (linkStatus (link).st_mode));
    }

    // Without --force, a link to an existing file is treated like the file itself: refused, with a
    // message that names both the link and its target. The target must keep its old text.
    TEST (SymbolicLinkAsOutput, LinkToAFileNeedsForce)
    {
        ScratchFolder scratch;
        const auto target = pathIn (scratch, "real.wav");
        const auto link = pathIn (scratch, "ltc.wav");
        writeText (target, "an older file");
        ASSERT_EQ (::symlink ("real.wav", link.c_str()), 0);

        const auto outcome = ToolProcess (renderOneSecond ({"-o", link})).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "'" + link + "' (a symbolic link to '" + target +
                                            "') already exists; add --force to replace the file it points to"))
            << outcome.errorText;
        EXPECT_EQ (readText (target), "an older file");
    }

    // a.wav points to b.wav and b.wav back to a.wav, so there is no file to write. --force is
    // given to show that it does not get past this error.
    TEST (SymbolicLinkAsOutput, LoopIsRefused)
    {
        ScratchFolder scratch;
        const auto a = pathIn (scratch, "a.wav");
        ASSERT_EQ (::symlink ("b.wav", a.c_str()), 0);
        ASSERT_EQ (::symlink ("a.wav", pathIn (scratch, "b.wav").c_str()), 0);

        const auto outcome = ToolProcess (renderOneSecond ({"--force", "-o", a})).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "cannot write '" + a + "': Too many levels of symbolic links"))
            << outcome.errorText;
    }

    // A link that someone else left in a shared folder such as /tmp is not
    // followed, as the system does not follow it for > either: a --force
    // there must not write wherever that user chose.
    TEST (SymbolicLinkAsOutput, AnotherUsersLinkInASharedFolderIsNotFollowed)
    {
        // Giving the link to another user with lchown takes root.
        if (!runsAsRoot())
            GTEST_SKIP() << "needs root, to leave a link as another user";

        ScratchFolder scratch;
        const auto shared = pathIn (scratch, "shared");
        const auto target = pathIn (scratch, "precious.wav");
        const auto link = shared + "/ltc.wav";
        ASSERT_EQ (::mkdir (shared.c_str(), 0755), 0);
        // The mode given to mkdir is cut by the umask, while chmod sets it exactly. 01777 is the
        // mode of /tmp: everyone may write, and the sticky bit is on.
        ASSERT_EQ (::chmod (shared.c_str(), 01777), 0);
        writeText (target, "a precious file");
        ASSERT_EQ (::symlink (target.c_str(), link.c_str()), 0);
        // lchown changes the owner of the link; chown would follow it and give away the target.
        // The program runs as root here, and root also owns the folder, so the link's owner
        // matches neither of them.
        ASSERT_EQ (::lchown (link.c_str(), otherUser, otherUser), 0);

        const auto outcome = ToolProcess (renderOneSecond ({"--force", "-o", link})).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "belongs to another user and lies in the shared folder '" + shared +
                                            "', so it is not followed"))
            << outcome.errorText;
        // Root could write this file, so file permissions are not what keeps the old text: the
        // link must have been refused.
        EXPECT_EQ (readText (target), "a precious file");
        EXPECT_EQ (namesIn (shared), std::vector<std::string>{"ltc.wav"});
    }

    // With targetExists false, the link points to a name that does not exist yet, and --force must
    // create that file. With true, the old file must be replaced and keep its mode.
    struct LinkCase
    {
        const char* name;
        bool targetExists;
    };

    // Has no state of its own; it gives the tests below their LinkCase through GetParam().
    class SymbolicLinkForced : public testing::TestWithParam<LinkCase>
    {
    };

    // As > would: the file the link points to gets the render, written in its
    // own folder (the rename stays on its file system), and the link stays.
    TEST_P (SymbolicLinkForced, WritesTheFileItPointsToAndKeepsTheLink)
    {
        ScratchFolder scratch;
        const auto elsewhere = pathIn (scratch, "elsewhere");
        const auto target = elsewhere + "/real.wav";
        const auto link = pathIn (scratch, "ltc.wav");
        ASSERT_EQ (::mkdir (elsewhere.c_str(), 0755), 0);
        // The text is relative to the folder of the link, not to the working directory of the
        // program.
        ASSERT_EQ (::symlink ("elsewhere/real.wav", link.c_str()), 0);

        if (GetParam().targetExists)
        {
            writeText (target, "an older file");
            // 0604 is a mode that new files seldom get: with the common umask 022, a file created
            // with 0666 ends up as 0644. Finding 0604 afterwards means the bits were carried over.
            ASSERT_EQ (::chmod (target.c_str(), 0604), 0);
        }

        const auto outcome = ToolProcess (renderOneSecond ({"--force", "-o", link})).wait();

        ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;
        ASSERT_TRUE (S_ISLNK (linkStatus (link).st_mode));
        char linkText[64] = {};
        // readlink adds no terminating zero, so its result, 18 for this text, gives the string its
        // length. The call is an argument and thus fills the buffer before the string copies from
        // it.
        EXPECT_EQ (std::string (linkText, (size_t)::readlink (link.c_str(), linkText, sizeof (linkText))),
                   "elsewhere/real.wav");
        EXPECT_EQ (linkStatus (target).st_size, oneSecondFileSize);
        // The temporary file was written in this folder, so a leftover would show here.
        EXPECT_EQ (namesIn (elsewhere), std::vector<std::string>{"real.wav"});
        EXPECT_EQ (namesIn (scratch.folder.getFullPathName().toStdString()),
                   (std::vector<std::string>{"elsewhere", "ltc.wav"}));

        // Where the target did not exist, there is no earlier mode to keep, and the mode of the
        // new file depends on the umask.
        if (GetParam().targetExists)

        {

            EXPECT_EQ (linkStatus (target).st_mode & 07777, 0604u);
        }
    }

    // The same test runs for a target that is replaced and for one that is created.
    INSTANTIATE_TEST_SUITE_P (Targets, SymbolicLinkForced,
                              testing::Values (LinkCase{"ExistingFile", true}, LinkCase{"DanglingLink", false}),
                              CaseName{});

    //==============================================================================
    TEST (ReplacingAFile, KeepsPermissionBitsAndOwner)
    {
        ScratchFolder scratch;
        const auto out = pathIn (scratch, "ltc.wav");
        writeText (out, "an older file");
        ASSERT_EQ (::chmod (out.c_str(), 0604), 0);

        // Only root may give a file away; it must then come back to its owner.
        if (runsAsRoot())
        {
            // Without root the file stays with the user who runs the test, and the owner checks
            // below then compare that user with itself.
            ASSERT_EQ (::chown (out.c_str(), otherUser, otherUser), 0);
        }

        // Must be read before the render, because the old file and its inode are gone afterwards.
        const auto before = linkStatus (out);
        const auto outcome = ToolProcess (renderOneSecond ({"--force", "-o", out})).wait();

        ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;
        const auto after = linkStatus (out);
        EXPECT_EQ (after.st_size, oneSecondFileSize);
        // The new file is created while the old one still exists, so the two cannot share an inode
        // number.
        EXPECT_NE (after.st_ino, before.st_ino) << "replaced by a rename, not written in place";
        // The mask drops the file type and keeps the permission bits along with setuid, setgid and
        // sticky, so one of those being added would fail too.
        EXPECT_EQ (after.st_mode & 07777, 0604u);
        EXPECT_EQ (after.st_uid, before.st_uid);
        EXPECT_EQ (after.st_gid, before.st_gid);
    }

    TEST (ReplacingAFile, FileTheUserMayNotWriteIsRefused)
    {
        ScratchFolder scratch;
        const auto out = pathIn (scratch, "ltc.wav");
        // Everyone may create and rename files in this folder, and it is not sticky. A rename over
        // the output would therefore succeed, and the refusal has to come from the mode of the
        // file itself.
        ASSERT_EQ (::chmod (scratch.folder.getFullPathName().toRawUTF8(), 0777), 0);
        writeText (out, "a protected file");
        ASSERT_EQ (::chmod (out.c_str(), 0444), 0);

        auto argv = renderOneSecond ({"--force", "-o", out});

        // Root is not held back by mode 0444. The file goes to the other user and the program runs
        // as that user, so the owner lacks write permission, just as in a run without root.
        if (runsAsRoot())
        {
            ASSERT_EQ (::chown (out.c_str(), otherUser, otherUser), 0);
            argv = asUser (otherUser, argv);
        }

        const auto outcome = ToolProcess (argv).wait();

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "cannot replace '" + out +
                                            "': you may not write to it (Permission denied); remove it first"))
            << outcome.errorText;
        // The old text and the lone name show that nothing was replaced and no temporary file was
        // left.
        EXPECT_EQ (readText (out), "a protected file");
        EXPECT_EQ (namesIn (scratch.folder.getFullPathName().toStdString()), std::vector<std::string>{"ltc.wav"});
    }

    // In a sticky folder such as /tmp, a file of another user cannot be
    // renamed over even when it may be written.
    TEST (ReplacingAFile, AnotherUsersFileInAStickyFolderIsRefusedBeforeRendering)
    {
        // The file's owner and the user who runs the program must be two different users, neither
        // of them root.
        if (!runsAsRoot())
            GTEST_SKIP() << "needs root, to own files as two other users";

        ScratchFolder scratch;
        const auto out = pathIn (scratch, "ltc.wav");
        ASSERT_EQ (::chmod (scratch.folder.getFullPathName().toRawUTF8(), 01777), 0);
        writeText (out, "someone else's file");
        ASSERT_EQ (::chown (out.c_str(), otherUser, otherUser), 0);
        // With 0666 the program's user may write the file, so the sticky folder is the one
        // obstacle left.
        ASSERT_EQ (::chmod (out.c_str(), 0666), 0);

        // otherUser - 1 owns neither the file nor the folder. In a sticky folder a rename over a
        // file is open to those two owners and to root. The day-long render stops itself if the
        // refusal does not come first.
        ToolProcess tool (asUser (otherUser - 1, {toolPath(), "render", "-d", "24:00:00:00", "--force", "-o", out}),
                          {{}, -1, failingCallsEnvironment ("stop-writing")});
        ProcessOutcome outcome;
        ASSERT_TRUE (refusedBeforeRendering (tool, outcome));

        EXPECT_EQ (outcome.exitCode, 1) << outcome.errorText;
        EXPECT_TRUE (mentions (outcome, "cannot replace '" + out + "': it belongs to another user, and the folder '" +
                                            scratch.folder.getFullPathName().toStdString() + "' is sticky"))
            << outcome.errorText;
        EXPECT_EQ (readText (out), "someone else's file");
        EXPECT_EQ (namesIn (scratch.folder.getFullPathName().toStdString()), std::vector<std::string>{"ltc.wav"});
    }

    //==============================================================================
    // The temporary name is longer than the file's; it must still fit.
    TEST (LongFileNames, UpToTheFileSystemsLimit)
    {
        // 255 bytes is the usual limit for one name on Linux. Appending ".part" to such a name
        // would make 260, so a temporary name has to be formed in another way there.
        for (const size_t length : {size_t{240}, size_t{250}, size_t{255}})
        {
            // A new folder for each length, so that the listing below holds a single name.
            ScratchFolder scratch;
            // ".wav" takes 4 of the bytes: for 255 the name is 251 letters and the extension.
            const auto name = std::string (length - 4, 'n') + ".wav";
            const auto outcome = ToolProcess (renderOneSecond ({"-o", pathIn (scratch, name)})).wait();

            EXPECT_EQ (outcome.exitCode, 0) << length << ": " << outcome.errorText;
            // The name must come out whole, not shortened, and with no temporary file beside it.
            EXPECT_EQ (namesIn (scratch.folder.getFullPathName().toStdString()), std::vector<std::string>{name})
                << length;
        }
    }

    TEST (FileNamesInMessages, PrintedAsTypedWithUnprintableBytesEscaped)
    {
        ScratchFolder scratch;
        const auto folder = scratch.folder.getFullPathName().toStdString();

        struct NameCase
        {
            // The bytes of the file name, and the same name as messages must print it.
            std::string name, shown;
        };

        // Some literals are split because a hex escape takes in all hex digits that follow: "\xa9"
        // and "ance" written together would read \xa9a as one escape. In the first name, \xe9
        // before a space is not valid UTF-8, so it must be escaped.
        const NameCase cases[] = {
            {"caf\xe9 \x01.wav", "caf\\xe9 \\x01.wav"}, // Latin-1 and a control character
            {"S\xc3\xa9"
             "ance \xe2\x84\x96"
             "1.wav",
             "S\xc3\xa9"
             "ance \xe2\x84\x96"
             "1.wav"}, // UTF-8 as it is
            {"evil\xe2\x80\xae"
             "vaw.txt",
             "evil\\xe2\\x80\\xaevaw.txt"}, // a right-to-left override
        };

        for (const auto& c : cases)
        {
            const auto path = folder + "/" + c.name;
            writeText (path, "an older file");

            const auto refused = ToolProcess (renderOneSecond ({"-o", path})).wait();
            EXPECT_EQ (refused.exitCode, 1);
            // Compares the whole of standard error, so an extra line would fail as well.
            EXPECT_EQ (refused.errorText,
                       "tovi-ltc: '" + folder + "/" + c.shown + "' already exists; add --force to replace it\n");

            // check opens the file under exactly the bytes given, and names it as render does.
            const auto checked = ToolProcess ({toolPath(), "check", path}).wait();
            // The file holds plain text and no WAV data, so check cannot examine it and ends with
            // status 2.
            EXPECT_EQ (checked.exitCode, 2);
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the reason after it open.
            EXPECT_EQ (checked.errorText.rfind ("tovi-ltc: cannot check '" + folder + "/" + c.shown + "': ", 0), 0u)
                << checked.errorText;
            // This reason would mean that the name was changed on its way to the open call.
            EXPECT_EQ (checked.errorText.find ("No such file"), std::string::npos) << checked.errorText;

            // The file is written under exactly the bytes given.
            const auto replaced = ToolProcess (renderOneSecond ({"--force", "-o", path})).wait();
            EXPECT_EQ (replaced.exitCode, 0) << replaced.errorText;
            // The old text was 13 bytes long, so the size shows that this very path was rewritten.
            EXPECT_EQ (linkStatus (path).st_size, oneSecondFileSize) << c.shown;
            // The folder is shared by the cases, so this holds only because each one removes its
            // file at the end.
            EXPECT_EQ (namesIn (folder), std::vector<std::string>{c.name});
            ::unlink (path.c_str()); // JUCE cannot name it to clean up
        }
    }

    //==============================================================================
    TEST (InformationOutput, IntoAFullDeviceIsAnError)
    {
        if (!juce::File ("/dev/full").exists())
            GTEST_SKIP() << "no /dev/full here";

        // Opening /dev/full works, but writing to it fails with ENOSPC. With buffered output that
        // may show up only at the flush, and the exit status must still report it.
        for (const auto* flag : {"--help", "--version"})
        {
            const auto outcome = runTool ({flag}, juce::File ("/dev/full"));
            EXPECT_EQ (outcome.exitCode, 1) << flag;
            EXPECT_EQ (outcome.errorText, "tovi-ltc: cannot write standard output: No space left on device\n") << flag;
        }
    }

    //==============================================================================
    struct UnwritableReport
    {
        const char* name;
        const char* format;  // "--json", or "" for text
        bool intoFullDevice; // else into a pipe whose reader has gone
        bool sigpipeIgnored;
        const char* message; // or nullptr: SIGPIPE ends it, as any tool in a pipe
    };

    // Has no state of its own; it hands each UnwritableReport to the test.
    class CheckReportCannotBeWritten : public testing::TestWithParam<UnwritableReport>
    {
    };

    // A check whose report goes nowhere has not told anyone the result: it
    // must not end with the status of a continuous file.
    TEST_P (CheckReportCannotBeWritten, EndsWithStatus2AndSaysWhy)
    {
        const auto& c = GetParam();

        if (c.intoFullDevice && !juce::File ("/dev/full").exists())
            GTEST_SKIP() << "no /dev/full here";

        ScratchFolder scratch;
        const auto wav = pathIn (scratch, "ltc.wav");
        // The file must be a good one, so that status 2 below can only come from the report that
        // was not written.
        const auto rendered = ToolProcess (renderOneSecond ({"-o", wav})).wait();
        ASSERT_EQ (rendered.exitCode, 0) << rendered.errorText;

        std::vector<std::string> argv{toolPath(), "check", wav};

        // For text nothing is added, as an empty string would reach the program as an argument of
        // its own.
        if (*c.format != 0)
            argv.push_back (c.format);

        // An ignored signal stays ignored across exec, so the shell passes this state on. After -c
        // and the script, the tool's path becomes $0 and its arguments $@. With exec the tool
        // takes the place of the shell, and the outcome is the tool's own.
        if (c.sigpipeIgnored)
            argv.insert (argv.begin(), {"/bin/sh", "-c", "trap '' PIPE && exec \"$0\" \"$@\""});

        ProcessOutcome outcome;

        if (c.intoFullDevice)
        {
            outcome = ToolProcess (argv, juce::File ("/dev/full")).wait();
        }
        else
        {
            int fds[2];
            // The read end is closed before the program starts, so its first write already finds
            // no reader and the result does not depend on timing. O_CLOEXEC keeps these
            // descriptors from staying open in the started program.
            ASSERT_EQ (::pipe2 (fds, O_CLOEXEC), 0);
            ::close (fds[0]);
            ToolProcess tool (argv, {{}, fds[1], {}});
            ::close (fds[1]);
            outcome = tool.wait();
        }

        if (c.message == nullptr)
        {
            // The signal ends the program inside the write, before it could print a message.
            EXPECT_EQ (outcome.killedBy, SIGPIPE) << outcome.exitCode << ": " << outcome.errorText;
            EXPECT_EQ (outcome.errorText, "");
        }
        else
        {
            // Check reports this failure with 2, where render and the help use 1.
            EXPECT_EQ (outcome.exitCode, 2);
            EXPECT_EQ (outcome.errorText, std::string ("tovi-ltc: cannot write standard output: ") + c.message + "\n");
        }
    }

    // A full device raises no signal, so those cases leave SIGPIPE alone. For a closed pipe its
    // handling decides: ignored, the write fails with "Broken pipe"; at its default, the signal
    // kills the program.
    INSTANTIATE_TEST_SUITE_P (
        Outputs, CheckReportCannotBeWritten,
        testing::Values (UnwritableReport{"TextIntoFullDevice", "", true, false, "No space left on device"},
                         UnwritableReport{"JsonIntoFullDevice", "--json", true, false, "No space left on device"},
                         UnwritableReport{"TextIntoClosedPipe", "", false, true, "Broken pipe"},
                         UnwritableReport{"JsonIntoClosedPipe", "--json", false, true, "Broken pipe"},
                         UnwritableReport{"ClosedPipeSigpipeDefault", "", false, false, nullptr}),
        CaseName{});
} // namespace
