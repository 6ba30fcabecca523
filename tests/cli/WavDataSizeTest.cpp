// A WAV header whose data size claims less than the file holds. Past 4 GiB
// the 32-bit sizes of a plain WAV file wrap, and a writer that goes on
// regardless leaves the true size modulo 2^32: check reads such a file to
// its end and says the size was wrong. Bytes after the samples that are no
// chunk are named and make no "continuous"; chunks after the samples are
// ordinary. The big file is sparse: only its LTC is written to the disk.

#include "TestWav.h"
#include "ToolProcess.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    struct Checked
    {
        ProcessOutcome outcome;
        juce::var json;
        juce::String text;
    };

    Checked check (const juce::File& file, const ScratchFolder& scratch, bool json)
    {
        const auto out = scratch.folder.getChildFile ("report.txt");
        std::vector<std::string> args{"check", file.getFullPathName().toStdString()};

        if (json)
            args.push_back ("--json");

        Checked result;
        result.outcome = runTool (args, out);
        result.text = out.loadFileAsString();
        result.json = juce::JSON::parse (result.text);
        return result;
    }

    std::vector<float> renderedLtc (const ScratchFolder& scratch, const char* start, const char* frames,
                                    const char* rate)
    {
        const auto file = scratch.folder.getChildFile ("ltc.wav");
        const auto outcome = runTool ({"render", "--start", start, "-d", frames, "--rate", rate, "--bits", "32f",
                                       "--force", "-o", file.getFullPathName().toStdString()});
        EXPECT_EQ (outcome.exitCode, 0) << outcome.errorText;
        return loadFirstChannel (file);
    }

    void putLittleEndian32 (juce::MemoryBlock& block, size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            static_cast<uint8_t*> (block.getData())[offset + (size_t)i] = static_cast<uint8_t> (value >> (8 * i));
    }

    bool writeAt (int fd, const void* data, size_t size, uint64_t offset)
    {
        return ::pwrite (fd, data, size, (off_t)offset) == (ssize_t)size;
    }

    //==========================================================================
    // 64 channels of floats, 256 bytes a frame: 2^24 frames are exactly 4 GiB.
    // Two seconds of LTC from 10:00:00:00 open the file, two from 11:00:00:00
    // close it 2^24 frames later; between them lies silence that the file
    // system keeps as a hole. The header's size is the true one minus 2^32:
    // the first two seconds. Read that far only, the file looks continuous.
    TEST (WavDataSize, WrappedSizeIsReadToTheEndOfTheFile)
    {
        ScratchFolder scratch;
        constexpr int channels = 64, rate = 8000, ltcFrames = 16000; // 2 s at 8 kHz
        constexpr uint64_t bytesPerFrame = channels * 4, wrap = uint64_t{1} << 32;
        static_assert (wrap % bytesPerFrame == 0);

        std::vector<std::vector<float>> first (channels, std::vector<float> (ltcFrames));
        first[0] = renderedLtc (scratch, "10:00:00:00", "50", "8000");
        ASSERT_EQ (first[0].size(), (size_t)ltcFrames);
        std::vector<std::vector<float>> last (first);
        last[0] = renderedLtc (scratch, "11:00:00:00", "50", "8000");

        const auto opening = makeTestWav (first, {rate, TestWavLayout::Samples::float32});
        const auto closing = makeTestWav (last, {rate, TestWavLayout::Samples::float32});
        const uint64_t ltcBytes = ltcFrames * bytesPerFrame;
        const auto headerSize = opening.getSize() - ltcBytes;
        const auto trueDataSize = wrap + ltcBytes;

        const auto file = scratch.folder.getChildFile ("wrapped.wav");
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::ftruncate (fd, (off_t)(headerSize + trueDataSize)), 0) << "no sparse 4 GiB file here";
        ASSERT_TRUE (writeAt (fd, opening.getData(), opening.getSize(), 0));
        ASSERT_TRUE (
            writeAt (fd, static_cast<const uint8_t*> (closing.getData()) + headerSize, ltcBytes, headerSize + wrap));
        ASSERT_EQ (::close (fd), 0);

        const auto checked = check (file, scratch, true);
        const auto& json = checked.json;
        file.deleteFile();

        ASSERT_EQ (checked.outcome.exitCode, 1) << checked.outcome.errorText << checked.text;
        EXPECT_EQ (json["data_size"].toString(), "wrapped");
        EXPECT_EQ ((juce::int64)json["header_data_bytes"], (juce::int64)4096000);
        EXPECT_EQ ((juce::int64)json["data_bytes"], (juce::int64)4299063296);
        EXPECT_EQ ((juce::int64)json["samples"], (juce::int64)16793216);
        EXPECT_EQ (json["first_timecode"].toString(), "10:00:00:00");
        EXPECT_EQ (json["last_timecode"].toString(), "11:00:01:24");
        EXPECT_EQ ((int)json["frame_count"], 100);
        EXPECT_FALSE ((bool)json["continuous"]);
        EXPECT_TRUE (json["data_size_note"].toString().contains ("the header's size is wrong"))
            << json["data_size_note"].toString();
    }

    //==========================================================================
    struct Trailing
    {
        const char* name;
        std::vector<uint8_t> after; // bytes appended after the samples
        bool headerClaimsHalf;      // the data size gives only the first half of the samples
        int exitCode;
        const char* dataSize;
        int frameCount;
        const char* textLine; // a line the text report must hold
    };

    class TrailingBytes : public testing::TestWithParam<Trailing>
    {
    };

    TEST_P (TrailingBytes, SaysWhatFollowsTheSamples)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;

        // Four seconds of LTC at 48 kHz, 24 bits: 576000 bytes of samples after a 44-byte header.
        auto bytes = makeTestWav ({renderedLtc (scratch, "10:00:00:00", "100", "48000")}, {});
        ASSERT_EQ (bytes.getSize(), 44u + 576000u);

        if (c.headerClaimsHalf)
            putLittleEndian32 (bytes, 40, 288000);

        bytes.append (c.after.data(), c.after.size());
        const auto file = scratch.folder.getChildFile ("trailing.wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto json = check (file, scratch, true);
        ASSERT_EQ (json.outcome.exitCode, c.exitCode) << json.outcome.errorText << json.text;
        EXPECT_EQ (json.json["data_size"].toString(), c.dataSize);
        EXPECT_EQ ((int)json.json["frame_count"], c.frameCount);
        EXPECT_EQ ((bool)json.json["continuous"], c.exitCode == 0);

        const auto text = check (file, scratch, false);
        EXPECT_EQ (text.outcome.exitCode, c.exitCode);
        EXPECT_TRUE (text.text.contains (c.textLine)) << text.text;
    }

    std::vector<uint8_t> listChunk()
    {
        // "LIST", 16 bytes: "INFO", then "ISFT", 4, "tovi".
        const char chunk[] = "LIST\x10\0\0\0INFOISFT\x04\0\0\0tovi";
        return {chunk, chunk + sizeof (chunk) - 1};
    }

    INSTANTIATE_TEST_SUITE_P (
        Files, TrailingBytes,
        testing::Values (
            // Two seconds more than the header claims, and no chunk: they were not read.
            Trailing{"SamplesBeyondTheClaim",
                     {},
                     true,
                     1,
                     "more_data_follows",
                     50,
                     "Result      continuous as far as the header's size; the rest of the file was not checked"},
            Trailing{"ListChunkAfterTheSamples", listChunk(), false, 0, "as_in_header", 100, "Result      continuous"},
            Trailing{"StrayBytesAfterTheSamples",
                     {1, 2, 3},
                     false,
                     1,
                     "more_data_follows",
                     100,
                     "3 bytes that are no WAV chunk follow them"}),
        CaseName{});

    //==========================================================================
    // An RF64 size near 2^64 does not wrap around into a size that fits.
    TEST (WavDataSize, HugeRf64SizeIsATruncatedFile)
    {
        ScratchFolder scratch;
        auto bytes =
            makeTestWav ({std::vector<float> (480, 0.25f)}, {48000, TestWavLayout::Samples::int24, false, true});
        const auto dataStart = bytes.getSize() - 1440;

        // The ds64 chunk's data size, bytes 28 ... 35.
        putLittleEndian32 (bytes, 28, 0xfffffff0u);
        putLittleEndian32 (bytes, 32, 0xffffffffu);

        const auto file = scratch.folder.getChildFile ("huge.wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto checked = check (file, scratch, false);

        EXPECT_EQ (checked.outcome.exitCode, 2);
        EXPECT_EQ (
            checked.outcome.errorText,
            "tovi-ltc: cannot check '" + file.getFullPathName().toStdString() +
                "': the file is truncated: its header promises 18446744073709551600 bytes of samples, but only " +
                std::to_string (bytes.getSize() - dataStart) + " are there\n");
    }
} // namespace
