// Feeds arbitrary bytes to tovi-ltc check as it ships: the command itself on
// a file that holds them (the header, the sizes against the file, the two
// threads that read and decode, the report), and the check of a stream that
// delivers them in pieces of uneven size, as a pipe does. Nothing a file
// holds may crash it, read out of bounds, race, or make a report that is not
// JSON.

#include "cli/CheckCommand.h"
#include "cli/CheckReport.h"
#include "cli/LtcFileCheck.h"
#include "cli/WavReader.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    void check (bool condition, const char* what)
    {
        if (!condition)
        {
            fprintf (stderr, "WAV check broke: %s\n", what);
            std::abort();
        }
    }

    WavReader::ByteSource inPieces (const uint8_t* data, size_t size)
    {
        // 1, 2, 3 ... 13 bytes at a time, then over again.
        return [data, size, offset = size_t{0}, piece = size_t{0}] (void* dest, size_t numBytes,
                                                                    juce::String&) mutable -> int64_t
        {
            piece = piece % 13 + 1;
            const auto n = std::min ({numBytes, size - offset, piece});
            std::memcpy (dest, data + offset, n);
            offset += n;
            return static_cast<int64_t> (n);
        };
    }

    /** The last channel, to reach the far end of every frame; 1 when the header does not read. */
    int lastChannel (const uint8_t* data, size_t size)
    {
        WavReader reader (inPieces (data, size));
        return reader.readHeader().wasOk() ? reader.getFormat().numChannels : 1;
    }

    /** tovi-ltc check FILE --json --channel N, on a file in memory. */
    void runCommand (const uint8_t* data, size_t size, int channel)
    {
        const auto fd = ::memfd_create ("fuzz.wav", MFD_CLOEXEC);
        check (fd >= 0, "no memory file");
        check (::write (fd, data, size) == (ssize_t)size, "the memory file was not written");

        CheckSettings settings;
        settings.inputPath = "/proc/self/fd/" + std::to_string (fd);
        settings.channel = channel;
        settings.json = true;

        juce::String report, error;
        const auto status = runCheckCommand (settings, {[&report] (const juce::String& text)
                                                        {
                                                            report << text;
                                                            return true;
                                                        },
                                                        [&error] (const juce::String& text) { error << text; },
                                                        [] (const juce::String&) {}, false});
        ::close (fd);

        check (status >= 0 && status <= 2, "an exit status check does not give");
        check (status == 2 ? error.isNotEmpty() && report.isEmpty() : juce::JSON::parse (report).isObject(),
               "no JSON report, or no message for a file that does not read");
    }

    /** The same check on a stream that cannot seek, with both reports. */
    void checkStream (const uint8_t* data, size_t size, int channel)
    {
        WavReader reader (inPieces (data, size));

        if (reader.readHeader().failed())
            return;

        check (reader.getPosition() <= size, "read beyond the input");
        check (reader.getFormat().numChannels >= channel, "the header changed its channels");

        FileCheckResult result;

        if (checkLtcWav (reader, channel, result).failed())
            return;

        check (result.numSamples >= 0 && result.continuity.frameCount >= 0, "negative counts");
        check (juce::JSON::parse (formatCheckReportJson (result, "fuzz.wav")).isObject(),
               "the JSON report does not parse");
        check (formatCheckReport (result, "fuzz.wav").isNotEmpty(), "no report");
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto channel = lastChannel (data, size);
    runCommand (data, size, channel);
    checkStream (data, size, channel);
    return 0;
}
