// Runs the tovi-ltc binary and checks what it writes against the plug-in's
// processor and against libltc.

#include "ToolProcess.h"
#include "support/CaseName.h"
#include "support/LtcDecoding.h"
#include "support/ProcessorHarness.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    // The fields after options state what the file must turn out to be, including values the
    // options leave to the defaults.
    struct FileCase
    {
        const char* name;
        std::vector<std::string> options; // all but -o
        Timecode start;
        int64_t durationFrames;
        int sampleRate;
        int numChannels;
        int bits;
        bool isFloat;
    };

    class RenderedFile : public testing::TestWithParam<FileCase>
    {
    };

    // Rounds the total once, not frame by frame, so no error builds up. For example, 77 frames at
    // 22050 Hz are 77 x 882 = 67914 samples.
    int64_t lengthInSamples (int64_t frames, int rate)
    {
        return (int64_t) std::llround ((double) frames * rate / 25.0);
    }

    // The file decodes frame by frame from the start time, holds exactly the
    // samples the processor sends with RUN on from the same Point IN, stores
    // them with the documented integer mapping, and its length is the
    // duration times rate / 25 samples.
    TEST_P (RenderedFile, IsTheProcessorsSignalFromTheStartTime)
    {
        const auto& c = GetParam();
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("ltc.wav");

        auto args = c.options;
        args.insert (args.end(), { "-o", file.getFullPathName().toStdString() });
        const auto outcome = runTool (args);

        ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;
        EXPECT_EQ (outcome.errorText, "") << "nothing on standard error when it is not a terminal";
        // The temporary file must be gone once the program has ended.
        EXPECT_EQ (scratch.contents(), juce::StringArray ("ltc.wav"));

        const auto numSamples = lengthInSamples (c.durationFrames, c.sampleRate);
        // For 4167 mono samples of 24 bits this gives 12501 bytes. The odd count adds one pad byte
        // to the file size below.
        const auto dataSize = numSamples * c.numChannels * c.bits / 8;
        // The 14 extra bytes fit the usual WAV layout for float data: 2 for the extension size in
        // the format chunk and 12 for a fact chunk.
        const auto headerSize = c.isFloat ? 58 : 44;
        EXPECT_EQ (file.getSize(), headerSize + dataSize + (dataSize & 1));

        juce::WavAudioFormat wav;
        // The reader takes over the stream. The true makes JUCE delete the stream as well when no
        // reader can be made, so release() does not leak it.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ ((int) reader->numChannels, c.numChannels);
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
        EXPECT_EQ (reader->usesFloatingPointData, c.isFloat);
        // The buffer and the loops below rely on this length, so the test ends here if it differs.
        ASSERT_EQ (reader->lengthInSamples, numSamples);

        juce::AudioBuffer<float> audio (c.numChannels, (int) numSamples);
        ASSERT_TRUE (reader->read (&audio, 0, (int) numSamples, 0, true, true));

        // The processor runs at the file's rate, and its Point IN is set before RUN goes on, so
        // its first sample belongs to the start time.
        ProcessorHarness plugIn (c.sampleRate);
        plugIn.setPointIn (c.start);
        plugIn.set (ParamIds::run, 1.0f);
        const auto expected = plugIn.render (numSamples, { 512 });
        ASSERT_EQ ((int64_t) expected.size(), numSamples);

        // Each channel must equal the one expected signal exactly, without a tolerance. ASSERT
        // ends the test at the first difference; the ten-second case alone has 480000 samples that
        // could otherwise each print a failure.
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < (int) numSamples; ++i)
                ASSERT_EQ (audio.getSample (ch, i), expected[(size_t) i]) << "channel " << ch << ", sample " << i;

        // The first sample is +0.5, stored as 2^(N-2) in an N-bit file.
        if (! c.isFloat)
        {
            // The reader above returns floats, so the stored integers have to be taken from the
            // bytes of the file.
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            const auto* first = static_cast<const uint8_t*> (bytes.getData()) + headerSize;
            int32_t stored = 0;

            // WAV stores the lowest byte first. In a 16-bit file the bytes 00 40 become 0x4000 =
            // 16384, which is 2^14. No sign extension is needed, as the expected value is
            // positive.
            for (int b = 0; b < c.bits / 8; ++b)
                stored |= (int32_t) first[b] << (8 * b);

            EXPECT_EQ (stored, 1 << (c.bits - 2));
        }

        // The first channel is enough here, since the loop above has shown that the others carry
        // the same samples.
        std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + numSamples);
        auto decoded = decodeLtc (left, c.sampleRate);

        // libltc reports a frame at the transition after its last bit, which the last frame lacks.
        ASSERT_GE ((int64_t) decoded.size(), c.durationFrames - 1);
        EXPECT_LE ((int64_t) decoded.size(), c.durationFrames);
        // An empty string means no break was found. Counting frames alone would not notice a wrong
        // start time or a jump.
        EXPECT_EQ (checkContinuousFrames (decoded, c.start, c.sampleRate, 0), "");
    }

    // The rows also cover the ways to write options: long names with a space or an equals sign,
    // short names, and durations as time or as a frame count. From 23:59:58:00, 100 frames cross
    // midnight after 50; from 23:59:59:20, ten frames cross it after 5.
    INSTANTIATE_TEST_SUITE_P (
        Table, RenderedFile,
        testing::Values (
            FileCase { "TenSecondsMono24At48k",
                       { "render", "--start", "10:00:00:00", "--duration", "00:00:10:00", "--rate", "48000",
                         "--channels", "1", "--bits", "24" },
                       { 10, 0, 0, 0 },
                       250,
                       48000,
                       1,
                       24,
                       false },
            FileCase { "AcrossMidnightStereo16At44k1",
                       { "render", "--start", "23:59:58:00", "--duration", "100", "--rate", "44100", "--channels", "2",
                         "--bits", "16" },
                       { 23, 59, 58, 0 },
                       100,
                       44100,
                       2,
                       16,
                       false },
            FileCase { "DefaultsAreMidnight48kMono24",
                       { "render", "--duration", "50" },
                       { 0, 0, 0, 0 },
                       50,
                       48000,
                       1,
                       24,
                       false },
            FileCase { "FloatStereoAt96k",
                       { "render", "--start=12:34:56:17", "--duration=00:00:02:00", "--rate=96000", "--channels=2",
                         "--bits=32f" },
                       { 12, 34, 56, 17 },
                       50,
                       96000,
                       2,
                       32,
                       true },
            FileCase { "FractionalBitsAt22050",
                       { "render", "-s", "01:02:03:04", "-d", "77", "-r", "22050", "-b", "16" },
                       { 1, 2, 3, 4 },
                       77,
                       22050,
                       1,
                       16,
                       false },
            FileCase { "LowestRateStereo24",
                       { "render", "--start", "05:00:00:00", "--duration", "40", "--rate", "8000", "--channels", "2" },
                       { 5, 0, 0, 0 },
                       40,
                       8000,
                       2,
                       24,
                       false },
            FileCase { "HighestRateAcrossMidnightFloat",
                       { "render", "--start", "23:59:59:20", "--duration", "10", "--rate", "192000", "--bits", "32f" },
                       { 23, 59, 59, 20 },
                       10,
                       192000,
                       1,
                       32,
                       true },
            // 13 x 8013 / 25 = 4166.76: rounds up to 4167 samples, an odd 12501
            // bytes of 24-bit data that take a pad byte.
            FileCase { "OddLengthRoundedAndPadded",
                       { "render", "--start", "00:00:00:24", "--duration", "13", "--rate", "8013" },
                       { 0, 0, 0, 24 },
                       13,
                       8013,
                       1,
                       24,
                       false }),
        CaseName {});

    // Standard output gets the same bytes as a file, sizes in the header and all.
    TEST (RenderToStandardOutput, SameBytesAsTheFile)
    {
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("file.wav");
        const auto piped = scratch.folder.getChildFile ("piped.wav");
        // Shared by both runs, so that they differ in nothing but the destination.
        const std::vector<std::string> options { "render", "--start", "23:59:59:00", "--duration", "60",   "--channels",
                                                 "2",      "--bits",  "16",          "--rate",     "44100" };

        auto toFile = options;
        toFile.insert (toFile.end(), { "-o", file.getFullPathName().toStdString() });
        ASSERT_EQ (runTool (toFile).exitCode, 0);

        auto toStdout = options;
        toStdout.insert (toStdout.end(), { "-o", "-" });
        // "-" selects standard output, which runTool sends into piped.wav.
        const auto outcome = runTool (toStdout, piped);
        ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;
        EXPECT_EQ (outcome.errorText, "");

        juce::MemoryBlock a, b;
        file.loadFileAsData (a);
        piped.loadFileAsData (b);
        // 44100 / 25 = 1764 samples a frame, at 4 bytes for two 16-bit channels, make 423404 bytes
        // in all. Without this check, two empty files would pass as equal.
        EXPECT_EQ (a.getSize(), (size_t) (44 + 60 * 1764 * 4));
        EXPECT_TRUE (a == b);
    }

    TEST (RenderReplacing, ForceReplacesAnExistingFile)
    {
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("ltc.wav");
        // The old file must really exist, or --force would have nothing to replace.
        ASSERT_TRUE (file.replaceWithText ("an older file"));

        const auto outcome =
            runTool ({ "render", "--duration", "25", "--force", "-o", file.getFullPathName().toStdString() });

        ASSERT_EQ (outcome.exitCode, 0) << outcome.errorText;
        // 25 frames with the default settings: 48000 mono samples of 3 bytes after the 44-byte
        // header.
        EXPECT_EQ (file.getSize(), 44 + 48000 * 3);
        EXPECT_EQ (scratch.contents(), juce::StringArray ("ltc.wav"));
    }

    TEST (RenderInformation, HelpAndVersionGoToStandardOutput)
    {
        ScratchFolder scratch;
        const auto out = scratch.folder.getChildFile ("out.txt");

        for (const auto* flag : { "--version", "-V" })
        {
            const auto outcome = runTool ({ flag }, out);
            EXPECT_EQ (outcome.exitCode, 0);
            // Compares the whole output, so this text has to change together with the program's
            // version number.
            EXPECT_EQ (out.loadFileAsString(), "tovi-ltc 1.1.0\n");
        }

        for (const auto* flag : { "--help", "-h" })
        {
            // The required --duration and -o are missing here, and help must still be printed with
            // status 0.
            const auto outcome = runTool ({ "render", flag }, out);
            EXPECT_EQ (outcome.exitCode, 0);
            EXPECT_EQ (outcome.errorText, "");
            const auto help = out.loadFileAsString();

            // Looks for key phrases only, so the rest of the help can be reworded without touching
            // this test.
            for (const auto* words : { "tovi-ltc render --duration LENGTH -o FILE", "--start HH:MM:SS:FF",
                                       "8000 ... 192000", "32f", "--force", "RF64", "Exit status" })
                EXPECT_TRUE (help.contains (words)) << words;
        }
    }
}
