#pragma once

#include "StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The desktop application: the settings file, and one StandaloneWindow that
    hosts the processor, its devices and its editor.

    Several instances may run at once. With no display to show the window on,
    it says so on standard error and ends with exit code 1.
*/
class StandaloneApplication : public juce::JUCEApplication
{
public:
    /** Keeps the settings in the user's application-data folder. */
    StandaloneApplication();

    /** Keeps the settings where the options say and shows warnings through
        warningBox.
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneApplication)
};
