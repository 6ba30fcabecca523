#include "CheckCommand.h"

#include "CheckReport.h"
#include "CommandLine.h"
#include "LtcFileCheck.h"
#include "PrintableText.h"
#include "ProgressLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String systemError() { return juce::String (std::strerror (errno)); }

    /** A file descriptor closed on the way out, unless it is standard input. */
    struct InputFile
    {
        int fd = -1;
        bool owned = false;

        ~InputFile()
        {
            if (owned && fd >= 0)
                ::close (fd);
        }
    };

    int64_t readSome (int fd, void* dest, size_t numBytes, juce::String& error)
    {
        for (;;)
        {
            const auto n = ::read (fd, dest, numBytes);

            if (n >= 0)
                return static_cast<int64_t> (n);

            if (errno != EINTR)
            {
                error = "cannot read it: " + systemError();
                return -1;
            }
        }
    }
} // namespace

int runCheckCommand (const CheckSettings& settings, const CheckOutput& output)
{
    // The name as the user typed it, escaped where it would not print.
    const auto name =
        settings.readsStandardInput() ? juce::String ("standard input") : printableText (settings.inputPath);
    const auto fail = [&output, &name] (const juce::String& why)
    {
        output.error ("cannot check '" + name + "': " + why);
        return ExitCode::badInput;
    };

    InputFile input;

    if (settings.readsStandardInput())
    {
        if (::isatty (STDIN_FILENO) != 0)
        {
            output.error ("standard input is a terminal: pipe a WAV file into tovi-ltc check -, or give its name");
            return ExitCode::badInput;
        }

        input.fd = STDIN_FILENO;
    }
    else
    {
        input.fd = ::open (settings.inputPath.c_str(), O_RDONLY | O_CLOEXEC);

        if (input.fd < 0)
            return fail (systemError());

        input.owned = true;
    }

    struct stat info
    {
    };
    const auto isRegularFile = ::fstat (input.fd, &info) == 0 && S_ISREG (info.st_mode);

    if (S_ISDIR (info.st_mode))
        return fail ("it is a folder, not a WAV file");

    WavReader reader ([fd = input.fd] (void* dest, size_t numBytes, juce::String& error)
                      { return readSome (fd, dest, numBytes, error); });

    if (const auto header = reader.readHeader(); header.failed())
        return fail (header.getErrorMessage());

    const auto& format = reader.getFormat();

    if (settings.channel > format.numChannels)
    {
        output.error ("'" + name + "' has " + juce::String (format.numChannels) +
                      (format.numChannels == 1 ? " channel" : " channels") + "; --channel must be 1" +
                      (format.numChannels > 1 ? " ... " + juce::String (format.numChannels) : juce::String()));
        return ExitCode::badInput;
    }

    const auto headerSize = reader.getPosition();

    // A file cut short says so at once rather than after a long read.
    if (isRegularFile && format.dataSizeKnown && headerSize + format.dataSize > static_cast<uint64_t> (info.st_size))
        return fail ("the file is truncated: its header promises " + juce::String (format.dataSize) +
                     " bytes of samples, but only " + juce::String (static_cast<uint64_t> (info.st_size) - headerSize) +
                     " are there");

    std::unique_ptr<ProgressLine> progressLine;

    if (output.progressOnTerminal && format.dataSizeKnown)
    {
        const auto bytesPerSecond = static_cast<double> (format.bytesPerFrame()) * format.sampleRate;

        progressLine = std::make_unique<ProgressLine> (
            "checking", static_cast<int64_t> (format.dataSize),
            [bytesPerSecond] (int64_t bytes)
            {
                const auto seconds = static_cast<int64_t> (static_cast<double> (bytes) / bytesPerSecond);
                return juce::String::formatted ("%02d:%02d:%02d", (int)(seconds / 3600), (int)(seconds / 60 % 60),
                                                (int)(seconds % 60));
            },
            [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }, output.progress);
    }

    FileCheckResult result;
    const auto checked = checkLtcWav (reader, settings.channel, result,
                                      [&progressLine, headerSize] (uint64_t position)
                                      {
                                          if (progressLine != nullptr)
                                              progressLine->update (static_cast<int64_t> (position - headerSize));
                                      });

    if (checked.failed())
    {
        if (progressLine != nullptr)
            progressLine->abandon();

        return fail (checked.getErrorMessage());
    }

    if (progressLine != nullptr)
        progressLine->finish();

    // A report nobody can read is no verdict: a full disk or a closed pipe must not pass for success.
    if (!output.report (settings.json ? formatCheckReportJson (result, name) : formatCheckReport (result, name)))
    {
        output.error ("cannot write standard output: " + juce::String (std::strerror (errno != 0 ? errno : EIO)));
        return ExitCode::cannotWriteReport;
    }

    return result.continuity.isContinuous() ? ExitCode::continuous : ExitCode::notContinuous;
}
