#include "LtcFileCheck.h"

#include "ChannelSamples.h"
#include "LtcSignalReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    constexpr size_t samplesPerChunkAtMost = 1 << 20;
    constexpr size_t bytesPerRead = 1 << 17;

    /** One stretch of the channel on its way from the thread that reads the
        file to the one that decodes it: whole windows of the signal reader,
        but for the last.
    */
    struct SampleChunk
    {
        // Left uninitialised: every sample is written before it is read, and
        // zeroing megabytes would cost a short file more than reading it.
        std::unique_ptr<float[]> samples;
        std::unique_ptr<SampleRange[]> ranges;
        size_t capacity = 0;
        size_t numSamples = 0;
        uint64_t filePosition = 0; // bytes read up to the end of this chunk
        bool isLast = false;       // the data ends here, or reading failed
        juce::Result readResult = juce::Result::ok();
    };

    /** A ring of chunks that the reading thread fills and the decoding
        thread empties, so that reading, copying and converting the samples
        overlap with decoding them.
    */
    class ChunkRing
    {
    public:
        ChunkRing (size_t samplesPerChunk, size_t window)
        {
            for (auto& chunk : chunks)
            {
                chunk.samples.reset (new float[samplesPerChunk]);
                chunk.ranges.reset (new SampleRange[samplesPerChunk / window]);
                chunk.capacity = samplesPerChunk;
            }
        }

        SampleChunk& startFilling()
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return filled - emptied < chunks.size(); });
            return chunks[filled % chunks.size()];
        }

        void finishFilling()
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                ++filled;
            }
            changed.notify_all();
        }

        SampleChunk& startEmptying()
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return emptied < filled; });
            return chunks[emptied % chunks.size()];
        }

        void finishEmptying()
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                ++emptied;
            }
            changed.notify_all();
        }

    private:
        std::array<SampleChunk, 3> chunks;
        std::mutex mutex;
        std::condition_variable changed;
        size_t filled = 0, emptied = 0;
    };

    void readChunks (WavReader& reader, int channelIndex, size_t window, ChunkRing& ring)
    {
        const auto& format = reader.getFormat();
        const auto bytesPerFrame = static_cast<size_t> (format.bytesPerFrame());

        // Read in pieces that stay in the cache until their samples are out.
        const auto framesPerRead = std::clamp<size_t> (bytesPerRead / bytesPerFrame, 1, samplesPerChunkAtMost);
        std::vector<uint8_t> bytes (framesPerRead * bytesPerFrame);

        for (;;)
        {
            auto& chunk = ring.startFilling();
            const auto samplesPerChunk = chunk.capacity;
            size_t framesRead = 0;
            chunk.readResult = juce::Result::ok();

            while (framesRead < samplesPerChunk && chunk.readResult.wasOk())
            {
                size_t n = 0;
                chunk.readResult =
                    reader.readFrames (bytes.data(), std::min (framesPerRead, samplesPerChunk - framesRead), n);

                if (n == 0)
                    break;

                extractChannel (bytes.data(), n, format, channelIndex, chunk.samples.get() + framesRead);
                framesRead += n;
            }

            LtcSignalReader::findWindowRanges (chunk.samples.get(), framesRead, window, chunk.ranges.get());
            chunk.numSamples = framesRead;
            chunk.filePosition = reader.getPosition();
            chunk.isLast = framesRead == 0 || chunk.readResult.failed();
            const auto isLast = chunk.isLast;
            ring.finishFilling();

            if (isLast)
                return;
        }
    }
} // namespace

double FileCheckResult::peakDecibels() const noexcept
{
    return peak > 0.0f ? 20.0 * std::log10 (static_cast<double> (peak)) : -HUGE_VAL;
}

juce::Result checkLtcWav (WavReader& reader, int channel, FileCheckResult& result, const CheckProgress& progress)
{
    const auto& format = reader.getFormat();
    jassert (channel >= 1 && channel <= format.numChannels);

    result.format = format;
    result.channel = channel;

    LtcSignalReader signal (format.sampleRate);
    TimecodeContinuity continuity (format.sampleRate);

    // Chunks of whole windows, so that the ranges found ahead line up with
    // them; no larger than a short file needs.
    const auto window = LtcSignalReader::windowLength (format.sampleRate);
    auto windowsPerChunk = std::max<size_t> (1, samplesPerChunkAtMost / window);

    if (format.dataSizeKnown)
        windowsPerChunk = static_cast<size_t> (std::min<uint64_t> (windowsPerChunk, format.numFrames() / window + 1));

    ChunkRing ring (windowsPerChunk * window, window);
    std::thread readingThread ([&reader, &ring, channel, window] { readChunks (reader, channel - 1, window, ring); });
    auto outcome = juce::Result::ok();

    for (;;)
    {
        auto& chunk = ring.startEmptying();
        signal.process (chunk.samples.get(), chunk.numSamples, chunk.ranges.get());

        for (const auto& frame : signal.takeFrames())
            continuity.add (frame);

        const auto isLast = chunk.isLast;
        const auto position = chunk.filePosition;
        outcome = chunk.readResult;
        ring.finishEmptying();

        if (isLast)
            break;

        if (progress != nullptr)
            progress (position);
    }

    readingThread.join();

    if (outcome.failed())
        return outcome;

    signal.finish();

    for (const auto& frame : signal.takeFrames())
        continuity.add (frame);

    result.numSamples = signal.getSamplesRead();
    result.peak = signal.getPeak();
    result.continuity = continuity.finish();
    return juce::Result::ok();
}
