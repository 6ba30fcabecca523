#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// Not a module header: it needs the modules above.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>

/** Shows a warning to the user: a title and a message, with an OK button. */
using WarningBox = std::function<void (const juce::String& title, const juce::String& message)>;

/** The asynchronous alert window that the application shows its warnings in. */
void showWarningBox (const juce::String& title, const juce::String& message);

/** The application's window: JUCE's standalone window with the processor's
    editor as content, its device setup, position and state kept in the
    settings, and an "Options" menu in the title bar.

    It adds two things to JUCE's window. The state files of the Options menu
    are chosen, read and written here, so that their errors reach a WarningBox
    that can be replaced and their dialogs start in a folder that exists. And
    input muting starts from the processor's name when the settings hold no
    choice yet.
*/
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    /** The items of the Options menu. */
    enum OptionsItem
    {
        audioSettingsItem = 1,
        saveStateItem,
        loadStateItem,
        resetItem
    };

    /** Opens the devices and restores the state from the settings, which the
        window does not own.
    */
    StandaloneWindow (juce::PropertySet* settings, WarningBox warningBox);
    ~StandaloneWindow() override;

    /** Asks the application to quit, which stores the state on the way. */
    void closeButtonPressed() override;

    /** Tab (or Shift+Tab) on the window itself moves into the editor. */
    bool keyPressed (const juce::KeyPress&) override;

    static juce::PopupMenu createOptionsMenu();
    void handleOptionsMenuResult (int itemId);

    /** Remembers the file as the last state file and writes the processor's
        state into it, whole. A warning box says so when it cannot be written.
    */
    void saveStateToFile (const juce::File&);

    /** Remembers the file as the last state file and restores the processor's
        state from it. A warning box says so when it cannot be read or is far
        too large to be a state; a file that holds no state changes nothing.
    */
    void loadStateFromFile (const juce::File&);

    /** Where the state file dialogs start: at the last state file chosen, else
        in the user's documents folder, or in the home folder when there is no
        documents folder.
    */
    juce::File getStateFileStartLocation() const;

    /** Shows which audio device the application waits for while its own is
        gone (empty once one plays again), in the editor's host line; a new
        editor after a reset shows it too.
    */
    void showAwaitedAudioDevice (const juce::String& awaitedDevice);

private:
    void buttonClicked (juce::Button*) override;
    void askUserToSaveState();
    void askUserToLoadState();
    void rememberStateFile (const juce::File&);
    void passAwaitedDeviceToEditor();

    WarningBox warningBox;
    std::unique_ptr<juce::FileChooser> stateFileChooser;
    juce::String awaitedAudioDevice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
