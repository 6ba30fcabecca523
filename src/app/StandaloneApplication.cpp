/*
 * Runs the plug-in's processor as an application of its own, in a window where there is a display
 * and without one otherwise. initialise builds the holder of the processor, inside the window or
 * alone, and then sets the reconnector on that holder's device manager. Both ways of running share
 * one settings object, which shutdown writes once window and holder have gone. A request to quit
 * stores state and settings first, and a failed write can hold it back once so that the user hears
 * of it.
 */
#include "StandaloneApplication.h"

#include "StandaloneSettings.h"

#include <iostream>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <unistd.h>
#endif

namespace
{
    juce::String describeDisplay()
    {
        // The default is empty too, so a variable that is unset and one set to nothing give the
        // same text.
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        return display.isEmpty() ? juce::String ("DISPLAY is not set") : "DISPLAY is " + display.quoted();
    }

    juce::String describeAudioDevice (juce::AudioDeviceManager& devices)
    {
        if (auto* device = devices.getCurrentAudioDevice())
            return "It sends on " + device->getTypeName() + " " + device->getName().quoted() + " at " +
                   juce::String (device->getCurrentSampleRate(), 0) + " Hz.";

        return "No audio device could be opened; choose one under Options > Audio/MIDI Settings on a desktop.";
    }

    juce::String howToEnd()
    {
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        // A process started without a terminal gets no Ctrl+C, so the text also carries the number
        // that kill needs.
        return "Press Ctrl+C, or send it SIGTERM (kill " + juce::String ((int)::getpid()) + "), to end it";
#else
        return "Press Ctrl+C to end it";
#endif
    }
} // namespace

StandaloneApplication::StandaloneApplication() : StandaloneApplication (standaloneSettingsOptions(), showWarningBox)
{
    // Set in the body, since a constructor that delegates cannot initialise members itself. The
    // other constructor does not set it.
    watchesQuitSignals = true;
}

StandaloneApplication::StandaloneApplication (const juce::PropertiesFile::Options& options, WarningBox warningBoxToUse)
    : settingsOptions (options), warningBox (std::move (warningBoxToUse))
{
}

StandaloneApplication::~StandaloneApplication() = default;

const juce::String StandaloneApplication::getApplicationName() { return standaloneApplicationName(); }
const juce::String StandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool StandaloneApplication::moreThanOneInstanceAllowed() { return true; }
void StandaloneApplication::anotherInstanceStarted (const juce::String&) {}

// Made at the first call and then kept. Window and holder get a plain pointer to it, so it must
// outlive both.
SettingsFile* StandaloneApplication::getSettings()
{
    if (settings == nullptr)
        settings = std::make_unique<SettingsFile> (settingsOptions);

    return settings.get();
}

juce::StandalonePluginHolder* StandaloneApplication::getPluginHolder() const noexcept
{
    // Null before initialise and after shutdown, when neither exists.
    return mainWindow != nullptr ? mainWindow->pluginHolder.get() : windowlessHolder.get();
}

void StandaloneApplication::initialise (const juce::String&)
{
    // First of all, so that a signal never ends it unasked once it has started
    // up (JUCE's own start-up, done by now, sets a SIGINT handler of its own).
    if (watchesQuitSignals)
        quitSignalWatcher = std::make_unique<QuitSignalWatcher> (*this);

    auto* userSettings = getSettings();

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        // No window can be shown, but the timecode need not stop for that: the
        // processor runs with the audio and MIDI devices of the settings.
        windowlessHolder = std::make_unique<juce::StandalonePluginHolder> (userSettings, false);
        applyInputMutingDefault (*windowlessHolder);

        std::cerr << getApplicationName() << " runs without a window: no display could be opened (" << describeDisplay()
                  << ").\n"
                  << "Audio and MIDI run as set up in " << userSettings->getFile().getFullPathName().quoted() << ".\n"
                  << describeAudioDevice (windowlessHolder->deviceManager) << "\n"
                  << howToEnd() << "; it keeps its state." << std::endl;
    }
    else
    {
        mainWindow = std::make_unique<StandaloneWindow> (userSettings, warningBox);
        mainWindow->setVisible (true);
    }

    // Either branch above has made a holder, so there is one to dereference here.
    watchAudioDevice (*getPluginHolder());
}

void StandaloneApplication::watchAudioDevice (juce::StandalonePluginHolder& holder)
{
    // The callback keeps a reference to the holder, so the reconnector must be destroyed before
    // the holder is.
    deviceReconnector = std::make_unique<AudioDeviceReconnector> (
        holder.deviceManager,
        [this, &holder] (const juce::String& awaitedDevice)
        {
            if (awaitedDevice.isNotEmpty())
                std::cerr << getApplicationName() << ": the audio device stopped; waiting for " << awaitedDevice
                          << " to come back." << std::endl;
            else
                std::cerr << getApplicationName() << ": the audio device is back. " << describeAudioDevice (holder.deviceManager)
                          << std::endl;

            // Without a window, the lines on the error stream are the only notice.
            if (mainWindow != nullptr)
                mainWindow->showAwaitedAudioDevice (awaitedDevice);
        });
}

// The reconnector goes first, because its destructor still uses the holder's device manager.
// Writing comes last, to include what window and holder store as they go.
void StandaloneApplication::shutdown()
{
    // The window stores its position, and the plug-in holder the device setup.
    deviceReconnector = nullptr;
    mainWindow = nullptr;
    windowlessHolder = nullptr;

    if (!writeSettings())
        setApplicationReturnValue (1);

    // Only with everything on disk may a further signal end the process on the spot.
    quitSignalWatcher = nullptr;
}

bool StandaloneApplication::writeSettings()
{
    // With nothing changed since the last write this is ok as well, and counts as success.
    const auto written = getSettings()->writeIfNeeded();

    if (written.wasOk())
    {
        // Lets a later failure be reported again: of fail, fail, success, fail, the first and the
        // fourth print a message.
        writeFailureReported = false;
        return true;
    }

    if (!writeFailureReported)
    {
        writeFailureReported = true;
        std::cerr << getApplicationName() << " could not write its settings file "
                  << getSettings()->getFile().getFullPathName().quoted() << " (" << written.getErrorMessage()
                  << "): the audio setup and the generator's state are not kept." << std::endl;
    }

    return false;
}

bool StandaloneApplication::storeStateAndSettings()
{
    // The state goes into the settings before they are written; in the other order the file would
    // lack the latest state.
    if (auto* holder = getPluginHolder())
        holder->savePluginState();

    return writeSettings();
}

void StandaloneApplication::systemRequestedQuit()
{
    const bool stored = storeStateAndSettings();

    // With a window, the first failed write shows the box and the application runs on; at the next
    // failure the flag is set, so it quits with return value 1. Without a window nobody could
    // answer a box, and the first request already goes through.
    if (!stored && mainWindow != nullptr && !userToldOfWriteFailure)
    {
        userToldOfWriteFailure = true;
        warningBox ("Error whilst saving settings",
                    "Couldn't write the settings file " + getSettings()->getFile().getFullPathName().quoted() +
                        "!\n\nThe audio setup and the generator's state are not kept. Free some disk space or make "
                        "the folder writable, then quit again. Quitting again ends the application either way.");
        return;
    }

    if (!stored)
        setApplicationReturnValue (1);

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // Modal components need the message loop to finish closing, so the whole request runs
        // again 100 ms later, storing included. The lambda asks for the instance instead of
        // capturing this, as the application may be gone by then.
        juce::Timer::callAfterDelay (100,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
    }
    else
    {
        quit();
    }
}

//==============================================================================
START_JUCE_APPLICATION (StandaloneApplication)
