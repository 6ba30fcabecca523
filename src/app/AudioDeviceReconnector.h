#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

/** Opens the audio device again after it has stopped on its own: its JACK
    server quit or restarted, its USB interface was unplugged.

    JUCE's device manager keeps such a device as the current one, stopped, and
    never tries it again. This notices the stop (a device that stops on its own
    says so from its own thread; everything that the application or the
    settings dialog stops, stops on the message thread), and then, while it
    waits, looks once a second whether the device's type lists the device
    again. When it does, the device opens again with the setup it had, which
    connects its channels as at start, and the processor is prepared again at
    the device's rate, whatever that is now. The settings file keeps the setup
    the user chose: nothing here changes it.

    JUCE's ALSA device says nothing at all when its interface goes away: its
    thread ends on the failed read or write, and the device still claims to
    play. So on
    ALSA this also checks once a second, while the device plays, that blocks
    still arrive; two looks without one count as a stop.

    JUCE's JACK device drops its client when the server shuts down, without
    closing it. libjack closes and frees such clients of the process itself the
    next time the process opens a client, which the first look at JACK's device
    list does; so a server that restarts again and again costs nothing.

    Created and used on the message thread. It joins the device manager's audio
    callbacks, where it adds nothing to the output.
*/
class AudioDeviceReconnector : private juce::AudioIODeviceCallback,
                               private juce::AsyncUpdater,
                               private juce::Timer
{
public:
    /** Told the awaited device, as JACK "system", when the device is lost, and
        an empty text when a device plays again.
    */
    using AwaitedDeviceChanged = std::function<void (const juce::String& awaitedDevice)>;

    AudioDeviceReconnector (juce::AudioDeviceManager&, AwaitedDeviceChanged);
    ~AudioDeviceReconnector() override;

    /** The device waited for, or empty while none is. */
    const juce::String& getAwaitedDevice() const noexcept { return awaitedDevice; }

    /** How often it looks for the lost device while it waits, and on ALSA
        whether blocks still arrive while the device plays.
    */
    static constexpr int lookIntervalMilliseconds = 1000;

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    void handleAsyncUpdate() override;
    void timerCallback() override;

    bool deviceMayEndWithoutAWord() const;
    void watchTheDevice();
    void checkThatBlocksArrive();
    void lookForLostDevice();

    void startWaiting();
    void stopWaiting();
    bool lostDeviceIsListed();
    juce::AudioIODeviceType* findLostDeviceType() const;

    juce::AudioDeviceManager& devices;
    AwaitedDeviceChanged awaitedDeviceChanged;

    std::atomic<bool> stoppedOnItsOwn{false}, deviceStarted{false};
    std::atomic<juce::uint32> blocksSeen{0};
    juce::uint32 blocksAtLastLook = 0;
    int quietLooks = 0;

    juce::String awaitedDevice;
    juce::String lostTypeName;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceReconnector)
};
