// tovi-ltc check reads a file on one thread and decodes it on another. Here
// that hand-over runs in process, under ThreadSanitizer in its build: whole
// files in pieces of every size, and files whose reading fails half way.

#include "cli/LtcFileCheck.h"
#include "cli/LtcWavRendering.h"
#include "cli/WavReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
    // Renders the given number of frames from 10:00:00:00 as a 16-bit WAV, the sink appending each
    // chunk to the vector in the order it arrives.
    std::vector<uint8_t> renderInMemory (int64_t frames)
    {
        RenderSettings settings;
        settings.start = {10, 0, 0, 0};
        settings.durationFrames = frames;
        settings.sampleRate = 48000;
        settings.format = SampleFormat::int16;
        std::vector<uint8_t> file;
        renderLtcWav (settings,
                      [&file] (const uint8_t* data, size_t numBytes)
                      {
                          file.insert (file.end(), data, data + numBytes);
                          return juce::Result::ok();
                      });
        return file;
    }

    /** Hands the bytes over in pieces of random size, and fails after failAfter bytes. */
    WavReader::ByteSource pieces (const std::vector<uint8_t>& file, unsigned seed, size_t failAfter)
    {
        // Held by shared pointers, so copies of the returned function go on from one common
        // position. The file itself is captured by reference and must outlive the reader.
        auto offset = std::make_shared<size_t> (0);
        auto random = std::make_shared<std::mt19937> (seed);

        return [&file, offset, random, failAfter] (void* dest, size_t numBytes, juce::String& error) -> int64_t
        {
            // Tested before any copying, so with failAfter equal to the file size, a read after
            // the last byte gives this error and not an end of file.
            if (*offset >= failAfter)
            {
                error = "the disk went away";
                return -1;
            }

            const auto piece = std::uniform_int_distribution<size_t> (1, 1 << 18) (*random);
            // The smallest limit wins. With failAfter at 100 and 44 bytes already handed over, the
            // next call gives at most 56, and the one after the last of them fails.
            const auto n = std::min ({numBytes, file.size() - *offset, piece, failAfter - *offset});
            std::memcpy (dest, file.data() + *offset, n);
            *offset += n;
            return (int64_t)n;
        };
    }

    TEST (CheckPipeline, WholeFilesInPiecesOfEverySize)
    {
        const auto file = renderInMemory (60 * 25);

        // Fixed seeds make each sequence of piece sizes repeatable.
        for (unsigned seed = 1; seed <= 8; ++seed)
        {
            WavReader reader (pieces (file, seed, file.size()));
            ASSERT_TRUE (reader.readHeader().wasOk());

            FileCheckResult result;
            ASSERT_TRUE (checkLtcWav (reader, 1, result).wasOk());
            EXPECT_EQ (result.continuity.frameCount, 60 * 25);
            EXPECT_TRUE (result.continuity.isContinuous());
            // 1,500 frames at 25 a second last 60 seconds, 1,920 samples each at 48 kHz.
            EXPECT_EQ (result.numSamples, 60 * 48000);
        }
    }

    TEST (CheckPipeline, ReadingThatFailsHalfWayStopsBothThreads)
    {
        const auto file = renderInMemory (60 * 25);

        for (auto failAfter : {size_t{100}, file.size() / 3, file.size() - 1})
        {
            WavReader reader (pieces (file, 7, failAfter));

            // A failure while the header is read ends before checkLtcWav is called, so there is no
            // hand-over to test.
            if (reader.readHeader().failed())
                continue;

            FileCheckResult result;
            const auto checked = checkLtcWav (reader, 1, result);
            EXPECT_TRUE (checked.failed());
            // The source's own message must come through unchanged.
            EXPECT_EQ (checked.getErrorMessage(), "the disk went away");
        }
    }
} // namespace
