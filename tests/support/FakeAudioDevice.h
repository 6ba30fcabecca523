#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** A sound card of the test's own: no input, two outputs, a fixed sample rate
    and largest block. The test plays the device's part itself: it starts a
    callback on the device (as the device manager does when the device opens)
    and then asks it for blocks of any size up to the largest, one after the
    other, as a driver's audio thread does.
*/
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (double sampleRateToUse, int largestBlock)
        : AudioIODevice ("Test output", "Test"), rate (sampleRateToUse), blockSize (largestBlock)
    {
        for (auto& channel : channels)
            channel.resize ((size_t)largestBlock);
    }

    ~FakeAudioDevice() override { stop(); }

    /** Tells the callback that the device is about to run, as the device manager does. */
    void start (juce::AudioIODeviceCallback* callbackToUse) override
    {
        stop();
        callback = callbackToUse;

        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }

    void stop() override
    {
        if (auto* stopping = std::exchange (callback, nullptr))
            stopping->audioDeviceStopped();
    }

    /** One audio callback of numSamples (at most the largest block). Returns
        the two output channels' samples, in place until the next call.
    */
    std::pair<const float*, const float*> renderBlock (int numSamples)
    {
        jassert (callback != nullptr && numSamples > 0 && numSamples <= blockSize);

        // What a device leaves in its buffers before the callback fills them.
        for (auto& channel : channels)
            std::fill (channel.begin(), channel.end(), 0.25f);

        float* outputs[] = {channels[0].data(), channels[1].data()};
        juce::AudioIODeviceCallbackContext context;
        context.hostTimeNs = &hostTimeNs;

        callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, numSamples, context);

        hostTimeNs += (uint64_t)(1.0e9 * numSamples / rate);
        return {channels[0].data(), channels[1].data()};
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override { stop(); }
    bool isOpen() override { return true; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }

    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return juce::BigInteger (0b11); }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const double rate;
    const int blockSize;
    std::vector<float> channels[2];
    juce::AudioIODeviceCallback* callback = nullptr;
    uint64_t hostTimeNs = 1'000'000'000;
};
