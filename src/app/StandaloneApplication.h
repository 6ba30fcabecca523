#pragma once

#include "AudioDeviceReconnector.h"
#include "QuitSignalWatcher.h"
#include "SettingsFile.h"
#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The desktop application: the settings file, and one StandaloneWindow that
    hosts the processor, its devices and its editor.

    Several instances may run at once. With no display to show a window on,
    the plug-in holder runs alone: audio and MIDI as the settings say, ended by
    SIGTERM or Ctrl+C. When the audio device stops on its own (its JACK
    server quits or restarts, its interface is unplugged), the application
    carries on with its state, says which device it waits for, and opens that
    device again once it is back. Those signals end it as the window's close button does:
    the state and the settings are written to disk before it quits, and a
    settings file that cannot be written is reported, not lost without a word.
*/
class StandaloneApplication : public juce::JUCEApplication
{
public:
    /** Keeps the settings in the user's application-data folder and takes
        quit requests from signals.
    */
    StandaloneApplication();

    /** Keeps the settings where the options say and shows warnings through
        warningBox; leaves signals alone.
    */
    StandaloneApplication (const juce::PropertiesFile::Options& settingsOptions, WarningBox warningBox);

    ~StandaloneApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** Stores the state and writes the settings, then quits. When the settings
        cannot be written while the window is up, it stays up once with a
        warning box, so that the user can make room or mend the folder; the
        next request quits all the same.
    */
    void systemRequestedQuit() override;

    /** Stores the processor's state in the settings and writes the settings
        file now. False when the file cannot be written, which standard error
        is told once.
    */
    bool storeStateAndSettings();

    StandaloneWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** The window's plug-in holder, or the one that runs alone without a display. */
    juce::StandalonePluginHolder* getPluginHolder() const noexcept;

    /** The settings file, read on first use. */
    SettingsFile* getSettings();

    /** Watches the audio device of the holder; null before initialise() and after shutdown(). */
    AudioDeviceReconnector* getDeviceReconnector() const noexcept { return deviceReconnector.get(); }

private:
    bool writeSettings();
    void watchAudioDevice (juce::StandalonePluginHolder&);

    juce::PropertiesFile::Options settingsOptions;
    std::unique_ptr<SettingsFile> settings;
    WarningBox warningBox;
    std::unique_ptr<StandaloneWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> windowlessHolder;
    std::unique_ptr<AudioDeviceReconnector> deviceReconnector;
    bool watchesQuitSignals = false;
    std::unique_ptr<QuitSignalWatcher> quitSignalWatcher;

    bool writeFailureReported = false;
    bool userToldOfWriteFailure = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneApplication)
};
