#include "AudioDeviceReconnector.h"

AudioDeviceReconnector::AudioDeviceReconnector (juce::AudioDeviceManager& deviceManager, AwaitedDeviceChanged onChange)
    : devices (deviceManager), awaitedDeviceChanged (std::move (onChange))
{
    devices.addAudioCallback (this);
    watchTheDevice();
}

AudioDeviceReconnector::~AudioDeviceReconnector()
{
    devices.removeAudioCallback (this);
    cancelPendingUpdate();
    stopTimer();
}

// The device manager hands every callback after its first a scratch buffer of
// its own and adds it to the output: it must hold silence.
void AudioDeviceReconnector::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                               float* const* outputChannelData, int numOutputChannels,
                                                               int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (auto* out = outputChannelData[channel])
            juce::FloatVectorOperations::clear (out, numSamples);

    blocksSeen.fetch_add (1, std::memory_order_relaxed);
}

void AudioDeviceReconnector::audioDeviceAboutToStart (juce::AudioIODevice*)
{
    deviceStarted.store (true);
    triggerAsyncUpdate();
}

void AudioDeviceReconnector::audioDeviceStopped()
{
    // What the application or the settings dialog stops, they stop here, and
    // they start what they want again themselves.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && messages->isThisTheMessageThread())
        return;

    stoppedOnItsOwn.store (true);
    triggerAsyncUpdate();
}

void AudioDeviceReconnector::handleAsyncUpdate()
{
    const auto stopped = stoppedOnItsOwn.exchange (false);
    const auto started = deviceStarted.exchange (false);

    if (awaitedDevice.isNotEmpty())
    {
        // Another device chosen meanwhile, which plays: that choice stands.
        if (auto* device = devices.getCurrentAudioDevice(); started && device != nullptr && device->isPlaying())
        {
            stopWaiting();
            watchTheDevice();
        }

        return;
    }

    if (auto* device = devices.getCurrentAudioDevice(); stopped && device != nullptr && !device->isPlaying())
        startWaiting();
    else if (started)
        watchTheDevice();
}

bool AudioDeviceReconnector::deviceMayEndWithoutAWord() const
{
    return devices.getCurrentAudioDeviceType() == "ALSA";
}

void AudioDeviceReconnector::watchTheDevice()
{
    quietLooks = 0;
    blocksAtLastLook = blocksSeen.load (std::memory_order_relaxed);

    if (deviceMayEndWithoutAWord())
        startTimer (lookIntervalMilliseconds);
    else
        stopTimer();
}

void AudioDeviceReconnector::checkThatBlocksArrive()
{
    auto* device = devices.getCurrentAudioDevice();

    if (device == nullptr || !device->isPlaying() || !deviceMayEndWithoutAWord())
    {
        stopTimer();
        return;
    }

    const auto blocks = blocksSeen.load (std::memory_order_relaxed);
    quietLooks = blocks == blocksAtLastLook ? quietLooks + 1 : 0;
    blocksAtLastLook = blocks;

    if (quietLooks >= 2)
        startWaiting();
}

void AudioDeviceReconnector::startWaiting()
{
    lostTypeName = devices.getCurrentAudioDeviceType();
    lostSetup = devices.getAudioDeviceSetup();

    // JUCE's JACK device counts only its connected ports as active: with none
    // connected when the server went, open the channels a first start opens.
    if (lostSetup.inputChannels.isZero() && lostSetup.outputChannels.isZero())
    {
        lostSetup.useDefaultInputChannels = true;
        lostSetup.useDefaultOutputChannels = true;
    }

    const auto& name = lostSetup.outputDeviceName.isNotEmpty() ? lostSetup.outputDeviceName : lostSetup.inputDeviceName;
    awaitedDevice = lostTypeName + " " + name.quoted();

    startTimer (lookIntervalMilliseconds);

    if (awaitedDeviceChanged != nullptr)
        awaitedDeviceChanged (awaitedDevice);
}

void AudioDeviceReconnector::stopWaiting()
{
    stopTimer();
    awaitedDevice.clear();

    if (awaitedDeviceChanged != nullptr)
        awaitedDeviceChanged (awaitedDevice);
}

juce::AudioIODeviceType* AudioDeviceReconnector::findLostDeviceType() const
{
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == lostTypeName)
            return type;

    return nullptr;
}

bool AudioDeviceReconnector::lostDeviceIsListed()
{
    auto* type = findLostDeviceType();

    if (type == nullptr)
        return false;

    type->scanForDevices();

    const auto listed = [type] (const juce::String& name, bool asInput)
    { return name.isEmpty() || type->getDeviceNames (asInput).contains (name); };

    return listed (lostSetup.outputDeviceName, false) && listed (lostSetup.inputDeviceName, true);
}

void AudioDeviceReconnector::timerCallback()
{
    if (awaitedDevice.isNotEmpty())
        lookForLostDevice();
    else
        checkThatBlocksArrive();
}

void AudioDeviceReconnector::lookForLostDevice()
{
    // Meanwhile the user may have chosen another type, or no device, in the
    // settings dialog: that choice stands.
    const auto chosen = devices.getAudioDeviceSetup();

    if (deviceStarted.load()) // a device started: the next message says which
        return;

    if (devices.getCurrentAudioDeviceType() != lostTypeName ||
        (chosen.outputDeviceName.isEmpty() && chosen.inputDeviceName.isEmpty()))
    {
        stopWaiting();
        return;
    }

    if (!lostDeviceIsListed())
        return;

    // A new device object: the lost one holds nothing that works any more.
    devices.closeAudioDevice();
    const auto error = devices.setAudioDeviceSetup (lostSetup, false);

    if (auto* reopened = devices.getCurrentAudioDevice();
        error.isEmpty() && reopened != nullptr && reopened->isPlaying())
        stopWaiting();
}
