#pragma once

#include "QuitSignalWatcher.h"
#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The desktop application: the settings file, and one StandaloneWindow that
    hosts the processor, its devices and its editor.

    Several instances may run at once. With no display to show the window on,
    it says so on standard error and ends with exit code 1. SIGTERM and SIGINT
    end it as the window's close button does, keeping the state.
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
    void systemRequestedQuit() override;

    StandaloneWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::PropertiesFile* getSettings() { return appProperties.getUserSettings(); }

private:
    juce::ApplicationProperties appProperties;
    WarningBox warningBox;
    std::unique_ptr<StandaloneWindow> mainWindow;
    bool watchesQuitSignals = false;
    std::unique_ptr<QuitSignalWatcher> quitSignalWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneApplication)
};
