#include "AudioDeviceReconnector.h"

AudioDeviceReconnector::AudioDeviceReconnector (juce::AudioDeviceManager& deviceManager, AwaitedDeviceChanged onChange)
    : devices (deviceManager), awaitedDeviceChanged (std::move (onChange))
{
    devices.addAudioCallback (this);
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
    if (!stoppedOnItsOwn.exchange (false) || awaitedDevice.isNotEmpty())
        return;

    if (auto* device = devices.getCurrentAudioDevice(); device != nullptr && !device->isPlaying())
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
    // Meanwhile the user may have chosen another device in the settings
    // dialog, or another type, or none: that choice stands.
    auto* current = devices.getCurrentAudioDevice();
    const auto chosen = devices.getAudioDeviceSetup();

    if ((current != nullptr && current->isPlaying()) || devices.getCurrentAudioDeviceType() != lostTypeName ||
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
