/*
 * Checks the WAV headers and sizes that the header functions compute against values worked out by
 * hand. Small layouts are compared byte for byte, then the pad byte and the exact frame count
 * where RIFF gives way to RF64 are tested. The parameterised test reads the RF64 fields at their
 * offsets, then appends a few encoded frames and lets JUCE's reader confirm that the header
 * describes them.
 */
#include "cli/WavHeader.h"
#include "cli/SampleEncoding.h"
#include "support/CaseName.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    /** Hex digits, spaces ignored, as bytes. */
    std::vector<uint8_t> hexBytes (const juce::String& hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return { data, data + block.getSize() };
    }

    // The byte at offset + i supplies bits 8i and up: 64 38 00 00 gives 0x64 + 0x3800 = 14436. The
    // cast comes before the shift because a promoted byte is only an int, too narrow for shifts of
    // 32 and more. The size may be at most 8, and the range must lie inside data, as nothing
    // checks it.
    uint64_t readLittleEndian (const std::vector<uint8_t>& data, size_t offset, int size)
    {
        uint64_t v = 0;

        for (int i = 0; i < size; ++i)
            v |= (uint64_t) data[offset + (size_t) i] << (8 * i);

        return v;
    }

    // The RIFF size leaves out its own tag and size field, 8 bytes of the 44-byte header: 14400 +
    // 36 = 14436.
    TEST (WavHeader, PcmHeaderBytes)
    {
        // Mono, 24 bits, 48 kHz, 4800 frames: 14400 bytes of data.
        EXPECT_EQ (makeWavHeader ({ 48000, 1, SampleFormat::int24 }, 4800),
                   hexBytes ("52494646 64380000 57415645"           // "RIFF", 14436, "WAVE"
                             "666d7420 10000000 0100 0100 80bb0000" // "fmt ", 16, PCM, mono, 48000
                             "80320200 0300 1800"                   // 144000 bytes/s, 3 per frame, 24 bits
                             "64617461 40380000"));                 // "data", 14400
    }

    // The header grows from 44 to 58 bytes: 2 for cbSize and 12 for the fact chunk. The RIFF size
    // is therefore 8000 + 50.
    TEST (WavHeader, FloatHeaderBytesWithFactChunk)
    {
        // Stereo, 32-bit float, 44.1 kHz, 1000 frames: 8000 bytes of data.
        EXPECT_EQ (makeWavHeader ({ 44100, 2, SampleFormat::float32 }, 1000),
                   hexBytes ("52494646 721f0000 57415645"           // "RIFF", 8050, "WAVE"
                             "666d7420 12000000 0300 0200 44ac0000" // "fmt ", 18, float, stereo, 44100
                             "20620500 0800 2000 0000"              // 352800 bytes/s, 8 per frame, 32 bits, cbSize 0
                             "66616374 04000000 e8030000"           // "fact", 4, 1000 frames
                             "64617461 401f0000"));                 // "data", 8000
    }

    TEST (WavHeader, OddDataSizeCountsThePadByteInTheRiffSizeOnly)
    {
        const WavLayout layout { 8000, 1, SampleFormat::int24 };
        // RIFF chunks are padded to an even length, but a chunk's own size leaves the pad out.
        // Hence 9 in the data chunk, 46 in the RIFF size and 54 bytes for the file.
        const auto header = makeWavHeader (layout, 3); // 9 bytes of data

        EXPECT_EQ (readLittleEndian (header, 4, 4), 36u + 9u + 1u);
        EXPECT_EQ (readLittleEndian (header, 40, 4), 9u);
        EXPECT_EQ (wavFileSize (layout, 3), 44u + 9u + 1u);
    }

    TEST (WavHeader, SwitchesToRf64WhereTheRiffSizeNoLongerFits)
    {
        // Mono 16-bit: 2147483629 frames make a RIFF size of 0xfffffffe, one more frame 0x100000000.
        const WavLayout layout { 8000, 1, SampleFormat::int16 };

        // 2147483629 frames are 4294967258 bytes, and 36 more make 0xfffffffe. Padding keeps the
        // RIFF size even, so 0xffffffff is never reached.
        EXPECT_FALSE (wavNeedsRf64 (layout, 2147483629));
        const auto largestRiff = makeWavHeader (layout, 2147483629);
        EXPECT_EQ (std::string (largestRiff.begin(), largestRiff.begin() + 4), "RIFF");
        EXPECT_EQ (readLittleEndian (largestRiff, 4, 4), 0xfffffffeu);

        // The RIFF size decides, not the data size: 4294967260 bytes of data would still fit into
        // 32 bits.
        EXPECT_TRUE (wavNeedsRf64 (layout, 2147483630));
        const auto smallestRf64 = makeWavHeader (layout, 2147483630);
        EXPECT_EQ (std::string (smallestRf64.begin(), smallestRf64.begin() + 4), "RF64");
    }

    struct Rf64Case
    {
        const char* name;
        WavLayout layout;
        uint64_t numFrames;
        uint64_t dataSize; // frames x channels x bytes per sample, worked out by hand
        // The ds64 chunk adds 36 bytes, an 8-byte chunk header and 28 of content, to the plain
        // headers of 44 and 58.
        uint64_t fileSize; // header (80 bytes for PCM, 94 for float with its fact chunk), data, pad byte
    };

    class Rf64Header : public testing::TestWithParam<Rf64Case>
    {
    };

    // The 64-bit sizes sit in a ds64 chunk right after "WAVE"; JUCE's reader,
    // given the header and the first samples of a file far beyond 4 GiB, sees
    // its full length and reads the samples from the right place.
    TEST_P (Rf64Header, CarriesTheFullSizesAndReads)
    {
        const auto& c = GetParam();
        const auto header = makeWavHeader (c.layout, c.numFrames);
        const auto dataSize = c.dataSize;
        const auto fileSize = c.fileSize;

        // Stops here on failure, since the offsets below hold only with a ds64 chunk in place.
        ASSERT_TRUE (wavNeedsRf64 (c.layout, c.numFrames));
        EXPECT_EQ (wavDataSize (c.layout, c.numFrames), dataSize);
        EXPECT_EQ (wavFileSize (c.layout, c.numFrames), fileSize);
        EXPECT_EQ (header.size() + dataSize + (dataSize & 1), fileSize);
        EXPECT_EQ (std::string (header.begin(), header.begin() + 4), "RF64");
        // In RF64 a 32-bit size of all ones refers the reader to the 64-bit value in ds64.
        EXPECT_EQ (readLittleEndian (header, 4, 4), 0xffffffffu);
        EXPECT_EQ (std::string (header.begin() + 8, header.begin() + 16), "WAVEds64");
        // Three 64-bit numbers (RIFF size, data size, frame count) and a 32-bit table length, 0
        // for no table: 3 x 8 + 4 = 28.
        EXPECT_EQ (readLittleEndian (header, 16, 4), 28u);
        EXPECT_EQ (readLittleEndian (header, 20, 8), fileSize - 8);
        EXPECT_EQ (readLittleEndian (header, 28, 8), dataSize);
        EXPECT_EQ (readLittleEndian (header, 36, 8), c.numFrames);
        EXPECT_EQ (readLittleEndian (header, 44, 4), 0u);
        // Counted from the end because the chunks before it vary: "data" starts at byte 72 for PCM
        // and at 86 for float.
        EXPECT_EQ (std::string (header.end() - 8, header.end() - 4), "data");
        EXPECT_EQ (readLittleEndian (header, header.size() - 4, 4), 0xffffffffu);

        // Halves are powers of two, which suits the exact comparison below. The uneven order of
        // signs makes a read that starts at a wrong frame fail.
        const float first[] = { 0.5f, 0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, -0.5f };
        std::vector<uint8_t> file (header);
        const auto frameBytes = (size_t) (c.layout.numChannels * bytesPerSample (c.layout.format));
        // Only 8 frames are really there: for stereo float 94 + 8 x 8 = 158 bytes, under a header
        // that promises 132710400000.
        file.resize (header.size() + 8 * frameBytes);
        encodeSamples (first, 8, c.layout.numChannels, c.layout.format, file.data() + header.size());

        juce::WavAudioFormat wav;
        // The stream reads the vector in place, without a copy, so file must outlive the reader
        // and keep its size. The reader owns the stream, and the final true deletes it if no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (file.data(), file.size(), false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((uint64_t) reader->lengthInSamples, c.numFrames);
        EXPECT_EQ (reader->sampleRate, c.layout.sampleRate);
        EXPECT_EQ ((int) reader->numChannels, c.layout.numChannels);
        EXPECT_EQ ((int) reader->bitsPerSample, 8 * bytesPerSample (c.layout.format));
        EXPECT_EQ (reader->usesFloatingPointData, c.layout.format == SampleFormat::float32);

        juce::AudioBuffer<float> read (c.layout.numChannels, 8);
        ASSERT_TRUE (reader->read (&read, 0, 8, 0, true, true));

        // The one run of samples was encoded for all channels, so each channel must give it back.
        for (int ch = 0; ch < c.layout.numChannels; ++ch)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ (read.getSample (ch, i), first[i]) << "channel " << ch << ", frame " << i;
    }

    // The first case is the smallest RF64 file of the switching test. The second has two channels
    // and a fact chunk, with 192000 x 86400 frames. The third has an odd data size, so its file
    // size includes the pad byte: 80 + 4500000003 + 1.
    INSTANTIATE_TEST_SUITE_P (
        Layouts, Rf64Header,
        testing::Values (Rf64Case { "JustOverTheLimitMono16", { 8000, 1, SampleFormat::int16 }, 2147483630,
                                    4294967260, 4294967340 },
                         Rf64Case { "TwentyFourHoursStereoFloatAt192k", { 192000, 2, SampleFormat::float32 },
                                    16588800000, 132710400000, 132710400094 },
                         Rf64Case { "OddSizedMono24", { 48000, 1, SampleFormat::int24 }, 1500000001, 4500000003,
                                    4500000084 }),
        CaseName {});
}
