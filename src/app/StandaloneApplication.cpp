#include "StandaloneApplication.h"

#include "StandaloneSettings.h"

#include <iostream>

StandaloneApplication::StandaloneApplication() : StandaloneApplication (standaloneSettingsOptions(), showWarningBox)
{
    watchesQuitSignals = true;
}

StandaloneApplication::StandaloneApplication (const juce::PropertiesFile::Options& settingsOptions,
                                              WarningBox warningBoxToUse)
    : warningBox (std::move (warningBoxToUse))
{
    appProperties.setStorageParameters (settingsOptions);
}

StandaloneApplication::~StandaloneApplication() = default;

const juce::String StandaloneApplication::getApplicationName() { return standaloneApplicationName(); }
const juce::String StandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool StandaloneApplication::moreThanOneInstanceAllowed() { return true; }
void StandaloneApplication::anotherInstanceStarted (const juce::String&) {}

void StandaloneApplication::initialise (const juce::String&)
{
    // Without a display the window cannot be shown, and an application that
    // runs on unseen could only be ended by a signal.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        std::cerr << getApplicationName() << " needs a graphical desktop, and no display could be opened ("
                  << (display.isEmpty() ? juce::String ("DISPLAY is not set") : "DISPLAY is " + display.quoted())
                  << ").\nStart it from a desktop session, or over SSH with X forwarding (ssh -X)." << std::endl;

        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow = std::make_unique<StandaloneWindow> (appProperties.getUserSettings(), warningBox);
    mainWindow->setVisible (true);

    // After JUCE's own start-up, which sets a SIGINT handler of its own.
    if (watchesQuitSignals)
        quitSignalWatcher = std::make_unique<QuitSignalWatcher> (*this);
}

void StandaloneApplication::shutdown()
{
    quitSignalWatcher = nullptr;

    // The window stores its position, and its plug-in holder the device setup.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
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
