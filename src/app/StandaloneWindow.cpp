#include "StandaloneWindow.h"

#include "StandaloneSettings.h"

#include "editor/GeneratorEditor.h"
#include "files/AtomicFileWrite.h"

namespace
{
    /** A saved state takes a few kilobytes. A file larger than this cannot be
        one, and reading it whole could exhaust memory or overflow the int size
        that the processor takes.
    */
    constexpr juce::int64 largestStateFileBytes = 16 * 1024 * 1024;

    /** Reads the whole file into data. False when it cannot be read, and when
        it is too large to be a state: that cannot be read as one either.
    */
    bool readWholeStateFile (const juce::File& file, juce::MemoryBlock& data)
    {
        // A folder opens like a file on some systems, but is not one.
        if (file.isDirectory())
            return false;

        juce::FileInputStream in (file);

        if (in.failedToOpen())
            return false;

        const auto length = in.getTotalLength();

        if (length > largestStateFileBytes)
            return false;

        const auto bytesRead = in.readIntoMemoryBlock (data);
        return !in.getStatus().failed() && (juce::int64)bytesRead == length;
    }
} // namespace

void showWarningBox (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

//==============================================================================
StandaloneWindow::StandaloneWindow (juce::PropertySet* settings, WarningBox warningBoxToUse)
    : StandaloneFilterWindow (
          standaloneApplicationName(),
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
          false),
      warningBox (std::move (warningBoxToUse))
{
    applyInputMutingDefault (*pluginHolder);
}

StandaloneWindow::~StandaloneWindow() = default;

// JUCE's window stores the state and quits on the spot. Asking the application
// instead lets it write the settings first and say so when it cannot.
void StandaloneWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        StandaloneFilterWindow::closeButtonPressed();
}

// A top-level window takes the keyboard focus itself when it becomes active,
// and JUCE moves Tab on only between components inside a window: without this
// a keyboard user could never reach a control of the editor.
bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContentComponent();

    if (key.getKeyCode() == juce::KeyPress::tabKey && hasKeyboardFocus (false) && content != nullptr)
    {
        const auto reachable = juce::KeyboardFocusTraverser().getAllComponents (content);

        if (!reachable.empty())
        {
            auto* first = key.getModifiers().isShiftDown() ? reachable.back() : reachable.front();
            first->grabKeyboardFocus();
            return true;
        }
    }

    return StandaloneFilterWindow::keyPressed (key);
}

//==============================================================================
juce::PopupMenu StandaloneWindow::createOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem (saveStateItem, "Save current state...");
    menu.addItem (loadStateItem, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (resetItem, "Reset to default state");
    return menu;
}

void StandaloneWindow::handleOptionsMenuResult (int itemId)
{
    switch (itemId)
    {
        case audioSettingsItem:
            pluginHolder->showAudioSettingsDialog();
            break;
        case saveStateItem:
            askUserToSaveState();
            break;
        case loadStateItem:
            askUserToLoadState();
            break;
        case resetItem:
            resetToDefaultState();
            passAwaitedDeviceToEditor();
            break;
        default:
            break;
    }
}

// The Options button in the title bar. JUCE's own handler would open the
// holder's file dialogs, whose errors cannot be routed anywhere else.
void StandaloneWindow::buttonClicked (juce::Button*)
{
    createOptionsMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       [safeThis = juce::Component::SafePointer<StandaloneWindow> (this)] (int result)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->handleOptionsMenuResult (result);
                                       });
}

//==============================================================================
void StandaloneWindow::askUserToSaveState()
{
    stateFileChooser =
        std::make_unique<juce::FileChooser> ("Save current state", getStateFileStartLocation(), juce::String());

    // The chooser belongs to this window and cancels its callback when deleted.
    stateFileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                       juce::FileBrowserComponent::warnAboutOverwriting,
                                   [this] (const juce::FileChooser& chooser)
                                   {
                                       if (chooser.getResult() != juce::File())
                                           saveStateToFile (chooser.getResult());
                                   });
}

void StandaloneWindow::askUserToLoadState()
{
    stateFileChooser =
        std::make_unique<juce::FileChooser> ("Load a saved state", getStateFileStartLocation(), juce::String());

    stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [this] (const juce::FileChooser& chooser)
                                   {
                                       if (chooser.getResult() != juce::File())
                                           loadStateFromFile (chooser.getResult());
                                   });
}

juce::File StandaloneWindow::getStateFileStartLocation() const
{
    if (auto* settings = pluginHolder->settings.get())
    {
        const auto last = settings->getValue (SettingsKeys::lastStateFile);

        if (juce::File::isAbsolutePath (last))
            return juce::File (last);
    }

    // JUCE's file browser takes a folder that does not exist for a file of that
    // name, and would offer to save the state as "Documents" in the home folder.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void StandaloneWindow::rememberStateFile (const juce::File& file)
{
    if (auto* settings = pluginHolder->settings.get())
        settings->setValue (SettingsKeys::lastStateFile, file.getFullPathName());
}

void StandaloneWindow::saveStateToFile (const juce::File& file)
{
    rememberStateFile (file);

    juce::MemoryBlock data;

    if (auto* processor = getAudioProcessor())
        processor->getStateInformation (data);

    // A failed write leaves the old file as it was.
    if (data.isEmpty() || replaceFileContents (file, data.getData(), data.getSize()).failed())
        warningBox ("Error whilst saving", "Couldn't write to the specified file!");
}

void StandaloneWindow::loadStateFromFile (const juce::File& file)
{
    rememberStateFile (file);

    juce::MemoryBlock data;

    if (!readWholeStateFile (file, data))
    {
        warningBox ("Error whilst loading", "Couldn't read from the specified file!");
        return;
    }

    if (auto* processor = getAudioProcessor())
        processor->setStateInformation (data.getData(), (int)data.getSize());
}

//==============================================================================
void StandaloneWindow::showAwaitedAudioDevice (const juce::String& awaitedDevice)
{
    awaitedAudioDevice = awaitedDevice;
    passAwaitedDeviceToEditor();
}

void StandaloneWindow::passAwaitedDeviceToEditor()
{
    if (auto* processor = getAudioProcessor())
        if (auto* editor = dynamic_cast<GeneratorEditor*> (processor->getActiveEditor()))
            editor->showAwaitedAudioDevice (awaitedAudioDevice);
}
