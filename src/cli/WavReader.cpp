/*
 * Reads WAV and RF64 audio strictly front to back from a byte source, so it also works on input
 * that cannot seek. readHeader() must come first: it walks the chunks, fills in format and stops
 * at the first byte of the samples. readFrames() then hands out the raw sample bytes, still in the
 * file's encoding, until atEnd is set. Between them dataLeft holds the bytes still due when the
 * data size is known, and position counts the bytes taken from the source.
 */
#include "WavReader.h"

#include <cstring>

namespace
{
    constexpr uint32_t unknownSize = 0xffffffffu;

    constexpr uint16_t pcmTag = 1;
    constexpr uint16_t floatTag = 3;
    // With this tag the real format tag stands in the first two bytes of the subformat GUID, at
    // byte 24 of the chunk body.
    constexpr uint16_t extensibleTag = 0xfffe;

    // The last 14 bytes of the KSDATAFORMAT_SUBTYPE GUIDs of PCM and IEEE
    // float; the first two bytes hold the format tag.
    constexpr uint8_t subformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

    // Numbers are put together byte by byte, so neither the host's byte order nor the alignment of
    // p matters.
    uint16_t u16 (const uint8_t* p) noexcept { return static_cast<uint16_t> (p[0] | p[1] << 8); }

    uint32_t u32 (const uint8_t* p) noexcept
    {
        // The casts come before the shifts: a plain byte would be promoted to int, and shifting it
        // by 24 could reach the sign bit.
        return static_cast<uint32_t> (p[0]) | static_cast<uint32_t> (p[1]) << 8 | static_cast<uint32_t> (p[2]) << 16 |
               static_cast<uint32_t> (p[3]) << 24;
    }

    uint64_t u64 (const uint8_t* p) noexcept
    {
        return static_cast<uint64_t> (u32 (p)) | static_cast<uint64_t> (u32 (p + 4)) << 32;
    }

    // Bytes outside printable ASCII are written as \x and two hex digits, so that a message about
    // a binary file stays readable.
    juce::String fourCC (const uint8_t* p)
    {
        juce::String s;

        for (int i = 0; i < 4; ++i)
            s += (p[i] >= 0x20 && p[i] < 0x7f) ? juce::String::charToString ((juce::juce_wchar)p[i])
                                               : juce::String::formatted ("\\x%02x", p[i]);

        return "'" + s + "'";
    }
} // namespace

int WavStreamFormat::bytesPerSample() const noexcept
{
    switch (sampleType)
    {
        case WavSampleType::int16:
            return 2;
        case WavSampleType::int24:
            return 3;
        case WavSampleType::int32:
        case WavSampleType::float32:
            return 4;
    }

    return 4;
}

uint64_t WavStreamFormat::numFrames() const noexcept
{
    // Rounds down to whole frames: 10 bytes at 4 bytes per frame are 2 frames. Before a format is
    // known the frame size may be 0, which gives 0 frames.
    return bytesPerFrame() > 0 ? dataSize / static_cast<uint64_t> (bytesPerFrame()) : 0;
}

juce::String WavStreamFormat::describeSampleType() const
{
    switch (sampleType)
    {
        case WavSampleType::int16:
            return "16-bit integer";
        case WavSampleType::int24:
            return "24-bit integer";
        case WavSampleType::int32:
            return "32-bit integer";
        case WavSampleType::float32:
            return "32-bit float";
    }

    return {};
}

WavReader::WavReader (ByteSource sourceToUse) : source (std::move (sourceToUse)) {}

// The source may deliver fewer bytes than asked, so the loop goes on until all have come. A
// negative count is an error, described by the source, and 0 is the end of the input, which is a
// failure here. The text in what names the part being read for the message.
juce::Result WavReader::readExactly (void* dest, size_t numBytes, const char* what)
{
    auto* out = static_cast<uint8_t*> (dest);
    size_t done = 0;

    while (done < numBytes)
    {
        juce::String error;
        const auto n = source (out + done, numBytes - done, error);

        if (n < 0)
            return juce::Result::fail (error);

        // Nothing read so far in the whole stream means an empty file; otherwise the input broke
        // off within the named part.
        if (n == 0)
            return juce::Result::fail (position == 0 && done == 0 ? juce::String ("the file is empty, not a WAV file")
                                                                  : "the file ends inside " + juce::String (what) +
                                                                        ": it is truncated or not a WAV file");

        done += static_cast<size_t> (n);
        position += static_cast<uint64_t> (n);
    }

    return juce::Result::ok();
}

// Reads the bytes and throws them away, since the source only goes forward. Skipping 10000 bytes
// takes reads of 4096, 4096 and 1808; skipping 0 does not touch the source.
juce::Result WavReader::skip (uint64_t numBytes, const char* what)
{
    uint8_t scratch[4096];

    while (numBytes > 0)
    {
        const auto n = static_cast<size_t> (std::min<uint64_t> (numBytes, sizeof (scratch)));

        if (auto result = readExactly (scratch, n, what); result.failed())
            return result;

        numBytes -= n;
    }

    return juce::Result::ok();
}

// On success exactly chunkSize bytes have been consumed; a pad byte after an odd size is left to
// readHeader().
juce::Result WavReader::readFormatChunk (uint64_t chunkSize)
{
    if (chunkSize < 16)
        return juce::Result::fail ("the format chunk is too short (" + juce::String (chunkSize) +
                                   " bytes): the file is damaged");

    // Room for the 16 basic bytes, the 2-byte extension size and the 22 bytes of the extensible
    // format. Longer chunks are read past below, so that the next chunk header is found in its
    // place.
    uint8_t fmt[40]{};
    const auto kept = static_cast<size_t> (std::min<uint64_t> (chunkSize, sizeof (fmt)));

    if (auto result = readExactly (fmt, kept, "its format chunk"); result.failed())
        return result;

    if (auto result = skip (chunkSize - kept, "its format chunk"); result.failed())
        return result;

    auto tag = u16 (fmt);
    const auto channels = u16 (fmt + 2);
    const auto rate = u32 (fmt + 4);
    const auto blockAlign = u16 (fmt + 12);
    const auto bits = u16 (fmt + 14);

    if (tag == extensibleTag)
    {
        // Both sizes must cover the subformat GUID: the chunk itself, and the extension size
        // stored at byte 16.
        if (kept < 40 || u16 (fmt + 16) < 22)
            return juce::Result::fail ("the extensible format chunk is too short: the file is damaged");

        if (std::memcmp (fmt + 26, subformatTail, sizeof (subformatTail)) != 0)
            return juce::Result::fail ("the samples are in a format check does not read (an extensible format "
                                       "that is neither PCM nor float)");

        // From here on an extensible file is handled like a plain one with the same tag.
        tag = u16 (fmt + 24);
    }

    const auto supported = juce::String ("check reads 16, 24 and 32-bit integer and 32-bit float samples");

    if (tag == pcmTag && bits == 16)
        format.sampleType = WavSampleType::int16;
    else if (tag == pcmTag && bits == 24)
        format.sampleType = WavSampleType::int24;
    else if (tag == pcmTag && bits == 32)
        format.sampleType = WavSampleType::int32;
    else if (tag == floatTag && bits == 32)
        format.sampleType = WavSampleType::float32;
    else if (tag == pcmTag || tag == floatTag)
        return juce::Result::fail ("the samples are " + juce::String (bits) + "-bit " +
                                   (tag == pcmTag ? "integer" : "float") + "; " + supported);
    else
        return juce::Result::fail ("the samples are in format 0x" +
                                   juce::String::toHexString ((int)tag).paddedLeft ('0', 4) +
                                   ", which is not PCM or float; " + supported);

    if (channels == 0)
        return juce::Result::fail ("the format chunk gives 0 channels: the file is damaged");

    // The upper limit also keeps the rate within the range of int for the cast below.
    if (rate == 0 || rate > 10'000'000)
        return juce::Result::fail ("the format chunk gives a sample rate of " + juce::String (rate) +
                                   " Hz: the file is damaged");

    format.numChannels = channels;
    format.sampleRate = static_cast<int> (rate);

    // Compared only after the sample type and channel count are stored, as the expected size is
    // worked out from them. Stereo 24-bit samples take 6 bytes; a file that pads each to 4 bytes
    // gives 8 and is refused, because readFrames() counts in frames of the expected size.
    if (blockAlign != format.bytesPerFrame())
        return juce::Result::fail ("the format chunk gives " + juce::String (blockAlign) +
                                   " bytes per sample frame where " + juce::String (channels) +
                                   (channels == 1 ? " channel of " : " channels of ") + format.describeSampleType() +
                                   " take " + juce::String (format.bytesPerFrame()) + ": the file is damaged");

    return juce::Result::ok();
}

juce::Result WavReader::readDs64Chunk (uint64_t chunkSize, uint64_t& rf64DataSize)
{
    // Three 64-bit sizes are needed: of the RIFF chunk, of the data and the sample count. What
    // follows them is skipped.
    if (chunkSize < 24)
        return juce::Result::fail ("the ds64 chunk of the RF64 file is too short: the file is damaged");

    uint8_t ds64[24];

    if (auto result = readExactly (ds64, sizeof (ds64), "its ds64 chunk"); result.failed())
        return result;

    // The data size is the second of the three, in bytes 8 to 15.
    rf64DataSize = u64 (ds64 + 8);
    return skip (chunkSize - sizeof (ds64), "its ds64 chunk");
}

// Goes through the chunks in file order and returns at the data chunk without reading any of it.
// As there is no way back, the format chunk, and in RF64 the ds64 chunk, must come before the
// samples.
juce::Result WavReader::readHeader()
{
    uint8_t riff[12];

    if (auto result = readExactly (riff, sizeof (riff), "its first bytes"); result.failed())
        return result;

    const auto isRiff = std::memcmp (riff, "RIFF", 4) == 0;
    // BW64 files are laid out with the same ds64 chunk and are treated as RF64 throughout.
    format.isRf64 = std::memcmp (riff, "RF64", 4) == 0 || std::memcmp (riff, "BW64", 4) == 0;

    if (std::memcmp (riff, "RIFX", 4) == 0)
        return juce::Result::fail ("this is a big-endian RIFX file; check reads little-endian WAV and RF64 files");

    if (!isRiff && !format.isRf64)
        return juce::Result::fail ("this is not a WAV file: it starts with " + fourCC (riff) +
                                   ", where a WAV file starts with 'RIFF' or 'RF64'");

    if (std::memcmp (riff + 8, "WAVE", 4) != 0)
        return juce::Result::fail ("this is a RIFF file of type " + fourCC (riff + 8) + ", not a WAV file");

    bool haveFormat = false, haveDs64 = false;
    uint64_t rf64DataSize = 0;

    for (;;)
    {
        uint8_t header[8];

        if (auto result = readExactly (header, sizeof (header), "its header, before any samples"); result.failed())
            return result;

        // Widened to 64 bits so that adding a pad byte to the largest odd size, 0xffffffff, does
        // not wrap to 0.
        const uint64_t size = u32 (header + 4);

        if (std::memcmp (header, "data", 4) == 0)
        {
            if (!haveFormat)
                return juce::Result::fail ("the samples come before the format chunk that describes them: "
                                           "the file is damaged");

            if (format.isRf64)
            {
                if (!haveDs64)
                    return juce::Result::fail ("the RF64 file has no ds64 chunk with its sizes: the file is damaged");

                format.dataSizeKnown = true;
                // The 32-bit field counts unless it holds the marker that points to the ds64
                // chunk.
                format.dataSize = size == unknownSize ? rf64DataSize : size;
            }
            else
            {
                // A writer that could not seek back leaves the size at its largest.
                format.dataSizeKnown = size != unknownSize;
                // With an unknown size the 0 is only a placeholder: readFrames() then ignores
                // dataLeft and reads until the source ends.
                format.dataSize = format.dataSizeKnown ? size : 0;
            }

            // Cut down to whole frames: a stereo 16-bit chunk of 10 bytes leaves 8 to read, and
            // the odd 2 are not delivered.
            dataLeft = format.numFrames() * static_cast<uint64_t> (format.bytesPerFrame());
            return juce::Result::ok();
        }

        juce::Result result = juce::Result::ok();

        if (std::memcmp (header, "fmt ", 4) == 0)
        {
            result = readFormatChunk (size);
            haveFormat = result.wasOk();
        }
        else if (std::memcmp (header, "ds64", 4) == 0)
        {
            result = readDs64Chunk (size, rf64DataSize);
            haveDs64 = result.wasOk();
        }
        else
        {
            // An unknown chunk is passed over together with its pad byte, which is why the step
            // below leaves it out.
            result = skip (size + (size & 1), "a chunk of its header");
        }

        if (result.failed())
            return result;

        // Chunks start on even bytes: an odd chunk carries a pad byte.
        const auto skipped = std::memcmp (header, "fmt ", 4) != 0 && std::memcmp (header, "ds64", 4) != 0;

        if ((size & 1) != 0 && !skipped)
            if (auto padded = skip (1, "its header"); padded.failed())
                return padded;
    }
}

// Replaces the size from the header with one the caller knows better. dataLeft starts again at the
// full size, so this belongs after readHeader() and before the first readFrames().
void WavReader::correctDataSize (uint64_t dataSize) noexcept
{
    jassert (position > 0 && !atEnd);
    format.dataSizeKnown = true;
    format.dataSize = dataSize;
    dataLeft = format.numFrames() * static_cast<uint64_t> (format.bytesPerFrame());
}

// dest must have room for maxFrames whole frames. The end of the samples is reported as success
// with framesRead at 0, and later calls then return at once.
juce::Result WavReader::readFrames (uint8_t* dest, size_t maxFrames, size_t& framesRead)
{
    framesRead = 0;
    const auto bytesPerFrame = static_cast<size_t> (format.bytesPerFrame());

    if (atEnd || maxFrames == 0 || bytesPerFrame == 0)
        return juce::Result::ok();

    auto wanted = maxFrames * bytesPerFrame;

    // Stops at the end of the data chunk, so that a pad byte or later chunks are not taken for
    // samples.
    if (format.dataSizeKnown)
        wanted = static_cast<size_t> (std::min<uint64_t> (wanted, dataLeft));

    size_t done = 0;

    while (done < wanted)
    {
        juce::String error;
        const auto n = source (dest + done, wanted - done, error);

        if (n < 0)
            return juce::Result::fail (error);

        if (n == 0)
        {
            atEnd = true;

            if (format.dataSizeKnown)
            {
                // Bytes handed out by earlier calls plus those of this one: of 1000 promised, with
                // 400 left before this call and 100 read in it, 700 are there. framesRead stays 0,
                // so the last partial block is not passed on.
                const auto have = format.dataSize - dataLeft + done;
                return juce::Result::fail ("the file is truncated: its header promises " +
                                           juce::String (format.dataSize) + " bytes of samples, but only " +
                                           juce::String (have) + " are there");
            }

            // Without a known size the end of the input is the normal end of the samples.
            break;
        }

        done += static_cast<size_t> (n);
        position += static_cast<uint64_t> (n);
    }

    if (format.dataSizeKnown)
    {
        dataLeft -= done;
        // Set as soon as the last byte is read, so the next call does not ask the source again.
        atEnd = dataLeft == 0;
    }

    // A partial frame at the end of a stream of unknown size is dropped by this division.
    framesRead = done / bytesPerFrame;
    return juce::Result::ok();
}
