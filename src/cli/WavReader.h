#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/** How the samples of a WAV file are stored. */
enum class WavSampleType
{
    int16,
    int24,
    int32,
    float32
};

/** What the header of a WAV or RF64 file says about its samples. */
struct WavStreamFormat
{
    int sampleRate = 0;
    int numChannels = 0;
    WavSampleType sampleType = WavSampleType::int16;
    bool isRf64 = false;

    /** Bytes of samples in the data chunk; unknown for a stream whose writer
        could not go back to fill the size in (it then reads 0xFFFFFFFF).
    */
    bool dataSizeKnown = false;
    uint64_t dataSize = 0;

    int bytesPerSample() const noexcept;
    int bytesPerFrame() const noexcept { return numChannels * bytesPerSample(); }

    /** Sample frames in the data chunk, when its size is known; a partial
        frame at the end does not count.
    */
    uint64_t numFrames() const noexcept;

    /** "24-bit integer", "32-bit float". */
    juce::String describeSampleType() const;
};

/** Reads a WAV or RF64 (EBU Tech 3306) file front to back from any source of
    bytes, a pipe included: the header up to the first sample, then whole
    sample frames. PCM at 16, 24 and 32 bits, IEEE float at 32 bits, plain or
    WAVE_FORMAT_EXTENSIBLE; other chunks are skipped. Nothing a file says
    makes it read out of bounds or allocate more than a few bytes: every
    failure is a message that says what is wrong with the file.
*/
class WavReader
{
public:
    /** Reads up to numBytes into dest: the number read, 0 at the end, or -1
        with a message in error.
    */
    using ByteSource = std::function<int64_t (void* dest, size_t numBytes, juce::String& error)>;

    explicit WavReader (ByteSource source);

    /** Reads everything up to the first sample. */
    juce::Result readHeader();

    const WavStreamFormat& getFormat() const noexcept { return format; }

    /** Bytes read so far, header included. */
    uint64_t getPosition() const noexcept { return position; }

    /** Reads up to maxFrames whole sample frames of interleaved little-endian
        samples into dest, which holds maxFrames x bytesPerFrame bytes.
        framesRead is 0 at the end of the data. Fails when the data ends
        short of the size the header gives. A partial frame at the very end,
        which a careless writer may leave, is dropped.
    */
    juce::Result readFrames (uint8_t* dest, size_t maxFrames, size_t& framesRead);

    /** Takes the data chunk to hold dataSize bytes instead of what its header
        says, before the first frame is read: for a file whose 32-bit size
        lost its top bits.
    */
    void correctDataSize (uint64_t dataSize) noexcept;

private:
    juce::Result readExactly (void* dest, size_t numBytes, const char* what);
    juce::Result skip (uint64_t numBytes, const char* what);
    juce::Result readFormatChunk (uint64_t chunkSize);
    juce::Result readDs64Chunk (uint64_t chunkSize, uint64_t& rf64DataSize);

    ByteSource source;
    WavStreamFormat format;
    uint64_t position = 0;
    uint64_t dataLeft = 0; // bytes of whole frames still to come, when the size is known
    bool atEnd = false;

    JUCE_DECLARE_NON_COPYABLE (WavReader)
};
