#include "CheckCommand.h"

#include "CheckReport.h"
#include "CommandLine.h"
#include "LtcFileCheck.h"
#include "PrintableText.h"
#include "ProgressLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

    /** True when the bytes of a regular file from offset to its end are whole
        RIFF chunks, each with a printable name: chunks a writer put after
        the samples (a LIST or an id3 chunk), which are no samples. The last
        chunk may lack its pad byte.
    */
    bool onlyChunksFollow (int fd, uint64_t offset, uint64_t fileSize)
    {
        while (offset < fileSize)
        {
            uint8_t header[8];

            if (fileSize - offset < sizeof (header) ||
                ::pread (fd, header, sizeof (header), static_cast<off_t> (offset)) != (ssize_t)sizeof (header))
                return false;

            for (int i = 0; i < 4; ++i)
                if (header[i] < 0x20 || header[i] > 0x7e)
                    return false;

            const uint64_t size = static_cast<uint64_t> (header[4]) | static_cast<uint64_t> (header[5]) << 8 |
                                  static_cast<uint64_t> (header[6]) << 16 | static_cast<uint64_t> (header[7]) << 24;

            if (size > fileSize - offset - sizeof (header))
                return false;

            offset += sizeof (header) + size + (size & 1);
        }

        return offset <= fileSize + 1;
    }

    /** For a regular file: whether more follows the samples than the header's
        data size allows for. A plain WAV file past 4 GiB cannot state its size
        in 32 bits; a writer that went on regardless leaves the true size
        modulo 2^32, and the samples then run to the end of the file.
    */
    void compareDataSizeWithFile (int fd, const WavStreamFormat& format, uint64_t dataStart, uint64_t fileSize,
                                  WavReader& reader, FileCheckResult& result)
    {
        if (!format.dataSizeKnown || dataStart > fileSize)
            return;

        const auto bytesToEnd = fileSize - dataStart;
        const auto claimed = format.dataSize;

        if (bytesToEnd <= claimed + (claimed & 1))
            return;

        const auto sizeMask = uint64_t{0xffffffff};
        const auto wrappedTo = [&] (uint64_t size)
        { return !format.isRf64 && size > sizeMask && (size & sizeMask) == claimed; };

        // The samples to the end of the file, or all but the pad byte of an odd size.
        for (const auto trueSize : {bytesToEnd, bytesToEnd - 1})
        {
            if (wrappedTo (trueSize) && (trueSize == bytesToEnd || (trueSize & 1) != 0))
            {
                result.dataSize = FileCheckResult::DataSize::wrapped;
                result.headerDataSize = claimed;
                reader.correctDataSize (trueSize);
                return;
            }
        }

        if (onlyChunksFollow (fd, dataStart + claimed + (claimed & 1), fileSize))
            return;

        result.dataSize = FileCheckResult::DataSize::moreDataFollows;
        result.headerDataSize = claimed;
        result.uncheckedBytes = bytesToEnd - claimed;
    }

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
    const auto fileSize = static_cast<uint64_t> (info.st_size);

    // A file cut short says so at once rather than after a long read. An
    // RF64 size may be anything up to 2^64 - 1: no sum here may overflow.
    if (isRegularFile && format.dataSizeKnown && (headerSize > fileSize || format.dataSize > fileSize - headerSize))
        return fail ("the file is truncated: its header promises " + juce::String (format.dataSize) +
                     " bytes of samples, but only " + juce::String (fileSize - std::min (headerSize, fileSize)) +
                     " are there");

    FileCheckResult result;

    if (isRegularFile)
        compareDataSizeWithFile (input.fd, format, headerSize, fileSize, reader, result);

    std::unique_ptr<ProgressLine> progressLine;

    if (output.progressOnTerminal && format.dataSizeKnown)
    {
        const auto bytesPerSecond = static_cast<double> (format.bytesPerFrame()) * format.sampleRate;

        progressLine = std::make_unique<ProgressLine> (
            "checking", static_cast<int64_t> (std::min<uint64_t> (format.dataSize, INT64_MAX)),
            [bytesPerSecond] (int64_t bytes)
            {
                const auto seconds = static_cast<int64_t> (static_cast<double> (bytes) / bytesPerSecond);
                return juce::String::formatted ("%02d:%02d:%02d", (int)(seconds / 3600), (int)(seconds / 60 % 60),
                                                (int)(seconds % 60));
            },
            [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }, output.progress);
    }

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

    return result.isContinuous() ? ExitCode::continuous : ExitCode::notContinuous;
}
