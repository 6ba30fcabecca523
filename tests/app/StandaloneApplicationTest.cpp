// The standalone application in-process: its settings file, start and restart,
// the Options menu with state files and reset, and damaged settings. The
// settings live in a scratch folder; no audio device is open.

#include "app/StandaloneApplication.h"
#include "app/StandaloneSettings.h"
#include "editor/UserBitsPanel.h"
#include "processor/GeneratorProcessor.h"
#include "support/PendingMessages.h"
#include "support/CaseName.h"
#include "support/FileSizeLimit.h"
#include "support/ParameterValues.h"
#include "support/ScratchFolder.h"
#include "support/ScratchMount.h"
#include "support/StateBlob.h"
#include "support/WrapperTypeScope.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Names the window, the settings folder and, with .settings added, the file in it.
    constexpr const char* productName = "Tovi LTC Generator";

    // One warning box the application would have shown, caught by the callback in AppRun so that
    // tests can compare title and text exactly.
    struct Warning
    {
        juce::String title, message;
        bool operator== (const Warning& other) const { return title == other.title && message == other.message; }
    };

    // GoogleTest finds this overload by argument type and uses it to print a Warning when a
    // comparison fails.
    void PrintTo (const Warning& w, std::ostream* os) { *os << w.title << ": " << w.message; }

    /** One run of the application, from its start to the end of its shutdown. */
    struct AppRun
    {
        // The callback keeps a reference to warnings, so the vector must outlive the run. It
        // belongs to the fixture, which lets one test collect the warnings of several runs.
        AppRun (const juce::File& settingsRoot, std::vector<Warning>& warnings)
            : app (standaloneSettingsOptions (settingsRoot),
                   [&warnings] (const juce::String& title, const juce::String& message) {
                       warnings.push_back ({title, message});
                   })
        {
            app.initialise ({});
        }

        ~AppRun() { app.shutdown(); }

        // Valid between initialise and shutdown, which here means for the whole life of the
        // AppRun, since its constructor and destructor make those calls.
        StandaloneWindow& window() { return *app.getMainWindow(); }
        juce::PropertiesFile& settings() { return *app.getSettings(); }

        // Looked up anew on each call. Tests ask for it again after a reset rather than keep using
        // a reference taken before.
        GeneratorProcessor& processor() { return *dynamic_cast<GeneratorProcessor*> (window().getAudioProcessor()); }

        /** What the window's close button does before the application quits. */
        void pressCloseButton() { window().pluginHolder->savePluginState(); }

        StandaloneApplication app;
    };

    // Gives the value in the parameter's own units, and for a choice its index, which is why
    // expected choices are cast to float in the comparisons. The id must exist, as the pointer is
    // not checked.
    float parameter (GeneratorProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

    /** Every parameter but RUN, every preset slot, and the user bits' digits and date. */
    struct Settled
    {
        // Keyed by parameter id, so two states compare equal whatever order the processors list
        // their parameters in.
        std::map<juce::String, float> parameters;
        std::vector<int32_t> slots;
        uint32_t fixedUserBits = 0;
        CalendarDate date;

        bool operator== (const Settled& o) const
        {
            // Floats are compared exactly on purpose: a value that was stored and restored must
            // come back the same, not nearly the same.
            return parameters == o.parameters && slots == o.slots && fixedUserBits == o.fixedUserBits && date == o.date;
        }

        bool operator!= (const Settled& o) const { return !operator== (o); }
    };

    void PrintTo (const Settled& s, std::ostream* os)
    {
        for (auto& [id, value] : s.parameters)
            *os << id << "=" << value << " ";

        // A slot with a negative value counts as empty. The printout gives just the number of
        // filled slots, so two states that differ in one slot's time can print alike.
        int filled = 0;

        for (auto slot : s.slots)
            filled += slot >= 0 ? 1 : 0;

        *os << filled << " filled slots, user bits " << std::hex << s.fixedUserBits << std::dec << ", date " << s.date.year
            << "-" << s.date.month << "-" << s.date.day;
    }

    // Takes a copy, so the result can be compared after the processor is gone. RUN is left out
    // because it must come back off while all else returns as it was; tests check it separately.
    Settled settledStateOf (GeneratorProcessor& p)
    {
        Settled s;

        for (auto* param : p.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
                if (withId->paramID != ParamIds::run)
                    s.parameters[withId->paramID] = parameter (p, withId->paramID.toRawUTF8());

        for (auto& slot : p.presetSlots)
            s.slots.push_back (slot.load());

        s.fixedUserBits = p.getFixedUserBits();
        s.date = p.getUserBitsDate();
        return s;
    }

    // The expected defaults come from a newly made processor instead of written-out numbers, so
    // the tests stay right when a default changes.
    Settled defaultSettledState()
    {
        GeneratorProcessor fresh;
        return settledStateOf (fresh);
    }

    // The state exactly as the processor hands it to a host. Tests take it before and after an
    // action and compare the bytes to show that nothing changed.
    juce::MemoryBlock stateBytes (GeneratorProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** Point IN 01:02:03:04, preset 7 holding 10:20:30:14, slot 127 filled,
        slot 9 holding 23:59:59:29 (a label that only the 30-frame rates have),
        the 48 kHz rate expected, 29.97 DF at -18 dB with the fixed user bits
        0123ABCD, the date 2024-03-15, and RUN on.
    */
    void makeEverythingDiffer (GeneratorProcessor& p)
    {
        // Each save stores the Point IN of that moment, so the order counts: slots 7 and 127 get
        // the first label, slot 9 the second, and the Point IN that is to remain is set after the
        // last save.
        setPointInValue (p, {10, 20, 30, 14});
        p.savePointInToPreset (7);
        p.savePointInToPreset (127);
        setPointInValue (p, {23, 59, 59, 29});
        p.savePointInToPreset (9);
        setPointInValue (p, {1, 2, 3, 4});
        setParameterValue (p, ParamIds::preset, 7);
        setParameterValue (p, ParamIds::rateExpect, 2);
        setParameterValue (p, ParamIds::frameRate, FrameRateChoice::fps29_97DropFrame);
        setParameterValue (p, ParamIds::level, -18.0f);
        setParameterValue (p, ParamIds::userBits, UserBitsChoice::fixed);
        p.setFixedUserBits (0x0123abcd);
        p.setUserBitsDate ({2024, 3, 15});
        // RUN goes on so that the tests can see it come back off after a restart or a load.
        setParameterValue (p, ParamIds::run, 1);
    }

    // Gives each test an empty settings root and a list of warnings. Runs are local to the test
    // body, so they shut down while the folder and the list still exist.
    class StandaloneApp : public testing::Test
    {
    protected:
        juce::File settingsFile() const
        {
            // Put together here without asking the application, so that a change of the place
            // where it keeps its settings makes tests fail.
            return root.getChildFile (productName).getChildFile (juce::String (productName) + ".settings");
        }

        /** The settings file as another reader sees it. */
        std::unique_ptr<juce::PropertiesFile> readSettingsFile() const
        {
            // Reads the file from disk again, so it shows what was really written and not what a
            // running application holds in memory.
            return std::make_unique<juce::PropertiesFile> (settingsFile(), juce::PropertiesFile::Options());
        }

        // Starts on the same root each time, so a second call in one test is a restart. The
        // earlier run must have ended first, or its shutdown would write after the new one has
        // read.
        std::unique_ptr<AppRun> start() { return std::make_unique<AppRun> (root, warnings); }

        ScratchFolder appDataFolder{"tovi-app-test"};
        const juce::File root = appDataFolder.folder; // stands for the user's application-data folder
        std::vector<Warning> warnings;
    };

    //==============================================================================
    TEST_F (StandaloneApp, FirstStartComesUpCentredWithDefaultsAndKeepsItsSettingsInItsFolder)
    {
        // Makes sure this really is a first start; with a file left over, the defaults below would
        // prove nothing.
        ASSERT_FALSE (settingsFile().exists());

        {
            auto run = start();
            auto& window = run->window();
            auto& p = run->processor();

            EXPECT_EQ (window.getName(), productName);
            EXPECT_TRUE (window.isVisible());
            EXPECT_EQ (window.getContentComponent()->getBounds().getWidth(), 900);
            EXPECT_EQ (window.getContentComponent()->getBounds().getHeight(), 500);

            const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            // One pixel of play, because centring halves the space left over: 381 spare pixels
            // cannot be split evenly.
            EXPECT_LE (std::abs (window.getBounds().getCentreX() - area.getCentreX()), 1);
            EXPECT_LE (std::abs (window.getBounds().getCentreY() - area.getCentreY()), 1);

            // Created as the standalone wrapper's processor, set to 44.1 kHz and
            // 512 samples before any device opens (none does here).
            EXPECT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
            EXPECT_EQ (p.getSampleRate(), 44100.0);
            EXPECT_EQ (p.getBlockSize(), 512);
            EXPECT_EQ (p.getTotalNumInputChannels(), 0);
            EXPECT_EQ (p.getTotalNumOutputChannels(), 2);

            EXPECT_EQ (settledStateOf (p), defaultSettledState());
            EXPECT_EQ (parameter (p, ParamIds::run), 0.0f);
            EXPECT_EQ (parameter (p, ParamIds::hours), 5.0f);

            EXPECT_TRUE ((bool)window.pluginHolder->getMuteInputValue().getValue());

            run->pressCloseButton();
        }

        // Read after the block, when the run has shut down, so the file is in its final form.
        const auto saved = readSettingsFile();

        for (auto key : {SettingsKeys::audioSetup, SettingsKeys::shouldMuteInput, SettingsKeys::filterState,
                         SettingsKeys::windowX, SettingsKeys::windowY})
            EXPECT_TRUE (saved->containsKey (key)) << key;

        EXPECT_TRUE (saved->getBoolValue (SettingsKeys::shouldMuteInput));
        EXPECT_TRUE (warnings.empty());
    }

    TEST_F (StandaloneApp, RestartAfterExitWithRunOnComesUpWithRunOffAndAllElseAsItWas)
    {
        // Declared outside the block because it is compared after the first run has gone.
        Settled before;

        {
            auto run = start();
            makeEverythingDiffer (run->processor());
            before = settledStateOf (run->processor());
            run->window().setTopLeftPosition (100, 120);
            run->pressCloseButton();
        }

        // Guards the test against itself: had the changes not taken effect, a restart that lost
        // everything would pass too.
        ASSERT_NE (before, defaultSettledState());

        auto run = start();
        EXPECT_EQ (parameter (run->processor(), ParamIds::run), 0.0f);
        EXPECT_EQ (settledStateOf (run->processor()), before);
        EXPECT_EQ (run->window().getPosition(), juce::Point<int> (100, 120));
    }

    /** The window's child of that type and title; nullptr when there is none. */
    template <typename Control>
    Control* findControl (juce::Component& window, const juce::String& title)
    {
        // Searches direct children only and returns the first match. The type is checked before
        // the title, so a label with the same title as its control is passed over.
        for (auto* child : window.getChildren())
            if (auto* control = dynamic_cast<Control*> (child); control != nullptr && control->getTitle() == title)
                return control;

        return nullptr;
    }

    TEST_F (StandaloneApp, FrameFormatSetInTheWindowComesBackAfterARestart)
    {
        {
            auto run = start();
            auto* editor = run->processor().getActiveEditor();
            ASSERT_NE (editor, nullptr);
            auto* rateBox = findControl<juce::ComboBox> (*editor, "Frame Rate");
            auto* level = findControl<juce::Slider> (*editor, "Output Level");
            auto* userBits = findControl<juce::TextButton> (*editor, "User Bits");
            auto* panel = findControl<UserBitsPanel> (*editor, "User bits settings");
            // One check for all four before the first is used, so a renamed control fails the test
            // instead of crashing it.
            ASSERT_TRUE (rateBox != nullptr && level != nullptr && userBits != nullptr && panel != nullptr);

            // The box and the slider notify their listeners before the call returns. The button's
            // triggerClick posts a message instead, so the panel can be expected to show only
            // after the messages are delivered.
            rateBox->setSelectedItemIndex (FrameRateChoice::fps30, juce::sendNotificationSync);
            level->setValue (-24.0, juce::sendNotificationSync);
            userBits->triggerClick();

            // What the user types arrives through the application's message loop.
            deliverPendingMessages();

            ASSERT_TRUE (panel->isVisible());
            panel->dateField.setText ("2031-07-04");
            // The text is set without a key press, so Return is what makes the field take it.
            panel->dateField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

            deliverPendingMessages();

            run->pressCloseButton();
        }

        auto run = start();
        auto& p = run->processor();
        EXPECT_EQ (parameter (p, ParamIds::frameRate), (float) FrameRateChoice::fps30);
        EXPECT_FLOAT_EQ (parameter (p, ParamIds::level), -24.0f);
        // The test never sets this choice itself: clicking User Bits and entering a date must have
        // selected it. The parentheses in the next check keep the macro from splitting the braces
        // at their commas.
        EXPECT_EQ (parameter (p, ParamIds::userBits), (float) UserBitsChoice::date);
        EXPECT_EQ (p.getUserBitsDate(), (CalendarDate {2031, 7, 4}));
    }

    // The application has no host timeline: it offers no mode, and passes on
    // the mode that a host saved.
    TEST_F (StandaloneApp, TimelineModeFromAHostComesBackFromTheApplicationUnchanged)
    {
        juce::MemoryBlock fromHost;
        {
            // JUCE fixes the wrapper type when a processor is constructed, so the scope must be
            // opened before the processor is made.
            const WrapperTypeScope inHost (juce::AudioProcessor::wrapperType_VST3);
            GeneratorProcessor daw;
            setParameterValue (daw, ParamIds::mode, ModeChoice::timeline);
            setParameterValue (daw, ParamIds::whileStopped, WhileStoppedChoice::stillFrame);
            setPointInValue (daw, {10, 0, 0, 0});
            daw.getStateInformation (fromHost);
        }

        const auto hostFile = root.getChildFile ("from-host.tovistate");
        const auto appFile = root.getChildFile ("from-app.tovistate");
        ASSERT_TRUE (hostFile.replaceWithData (fromHost.getData(), fromHost.getSize()));

        {
            auto run = start();
            run->window().loadStateFromFile (hostFile);
            auto& p = run->processor();
            // A first start has 5 hours, so 10 shows that the host's state arrived. Without this
            // check the test could go on with a state that was never loaded.
            ASSERT_EQ (parameter (p, ParamIds::hours), 10.0f) << "the state was not loaded";

            auto* editor = p.getActiveEditor();
            ASSERT_NE (editor, nullptr);

            for (const auto* title : {"Mode", "While Stopped"})
            {
                auto* box = findControl<juce::ComboBox> (*editor, title);
                // Either way will do: the editor may leave the box out or keep it hidden.
                EXPECT_TRUE (box == nullptr || !box->isVisible()) << title << " is offered";
            }

            // The same state leaves by two ways, the state file here and the settings on the next
            // line, and each is checked below.
            run->window().saveStateToFile (appFile);
            run->pressCloseButton();
        }

        // Through the application's own settings, and through its state file.
        auto run = start();
        EXPECT_EQ (parameter (run->processor(), ParamIds::mode), (float)ModeChoice::timeline);
        EXPECT_EQ (parameter (run->processor(), ParamIds::whileStopped), (float)WhileStoppedChoice::stillFrame);

        juce::MemoryBlock fromApp;
        ASSERT_TRUE (appFile.loadFileAsData (fromApp));
        // Opened only now, after start, so that the application's processor is still made as
        // standalone and just the one below counts as a plugin in a host.
        const WrapperTypeScope inHost (juce::AudioProcessor::wrapperType_VST3);
        GeneratorProcessor daw;
        daw.setStateInformation (fromApp.getData(), (int)fromApp.getSize());
        EXPECT_EQ (parameter (daw, ParamIds::mode), (float)ModeChoice::timeline);
        EXPECT_EQ (parameter (daw, ParamIds::whileStopped), (float)WhileStoppedChoice::stillFrame);
        EXPECT_EQ (parameter (daw, ParamIds::hours), 10.0f);
        EXPECT_TRUE (warnings.empty());
    }

    TEST_F (StandaloneApp, StoredInputMutingWinsOverTheDefault)
    {
        {
            auto run = start();
            // No close button is pressed here: the end of the run alone must be enough to keep
            // this setting.
            run->window().pluginHolder->getMuteInputValue() = false;
        }

        auto run = start();
        EXPECT_FALSE ((bool)run->window().pluginHolder->getMuteInputValue().getValue());

        // The default depends on the product's name: muted for this one, open for the other. The
        // stored false above therefore differs from the default and can be told from it.
        EXPECT_TRUE (shouldMuteInputByDefault (productName));
        EXPECT_FALSE (shouldMuteInputByDefault ("Tovi LTC Monitor"));
    }

    TEST_F (StandaloneApp, SavedStateFileHoldsTheStateBytesAndLoadsBackWithRunOff)
    {
        auto run = start();
        auto& p = run->processor();
        makeEverythingDiffer (p);
        const auto before = settledStateOf (p);
        const auto file = root.getChildFile ("show.tovistate");

        // Taken before saving, so the file is measured against the state as it was when the user
        // asked.
        const auto expectedBytes = stateBytes (p);
        run->window().saveStateToFile (file);

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        // The file is the bare state, with nothing before or after it. That is why it can be
        // exchanged with a host, as the timeline test does.
        EXPECT_EQ (written, expectedBytes);
        EXPECT_EQ (run->settings().getValue (SettingsKeys::lastStateFile), file.getFullPathName());

        // Brings everything back to defaults first, so that what is found after loading can only
        // come from the file.
        run->window().handleOptionsMenuResult (StandaloneWindow::resetItem);
        auto& fresh = run->processor();
        ASSERT_EQ (settledStateOf (fresh), defaultSettledState());

        // Saving has stored this path already. With the entry removed, the check below shows that
        // loading stores it too.
        run->settings().removeValue (SettingsKeys::lastStateFile);
        run->window().loadStateFromFile (file);

        EXPECT_EQ (settledStateOf (fresh), before);
        // RUN was on when the file was written, so this shows that loading leaves it off.
        EXPECT_EQ (parameter (fresh, ParamIds::run), 0.0f);
        EXPECT_EQ (run->settings().getValue (SettingsKeys::lastStateFile), file.getFullPathName());
        EXPECT_TRUE (warnings.empty());
    }

    /** Sets HOME for its lifetime. */
    struct ScopedHome
    {
        // The old value is read in the initialiser, before the body overwrites it; the destructor
        // puts it back so that later tests see the usual home.
        explicit ScopedHome (const juce::File& home) : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
        {
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedHome() { ::setenv ("HOME", previous.toRawUTF8(), 1); }

        const juce::String previous;
    };

    TEST_F (StandaloneApp, StateFileDialogsStartAtTheLastFileElseInDocumentsElseAtHome)
    {
        const auto home = root.getChildFile ("home");
        home.createDirectory();
        // Stands before the run, so it is destroyed after it: the application sees the scratch
        // home for its whole life.
        const ScopedHome scopedHome (home);

        auto run = start();
        auto& window = run->window();

        EXPECT_EQ (window.getStateFileStartLocation(), home) << "a home without a documents folder";

        home.getChildFile ("Documents").createDirectory();
        // The same window is asked again: the folder is looked for at each call, so one made while
        // the application runs is found.
        EXPECT_EQ (window.getStateFileStartLocation(), home.getChildFile ("Documents"));

        run->settings().setValue (SettingsKeys::lastStateFile, "/shows/opening.tovistate");
        // The test makes no such file, so an absolute path is taken without the file having to
        // exist.
        EXPECT_EQ (window.getStateFileStartLocation(), juce::File ("/shows/opening.tovistate"));

        run->settings().setValue (SettingsKeys::lastStateFile, "shows/no-folder.tovistate");
        EXPECT_EQ (window.getStateFileStartLocation(), home.getChildFile ("Documents"))
            << "a path that is not absolute";
    }

    //==============================================================================
    struct FileErrorCase
    {
        std::string name;
        bool saving;
        // A function rather than a path, because the scratch folder does not exist yet when the
        // cases are listed. It sets up the files and returns the path to try.
        std::function<juce::File (const juce::File& scratch)> makeTarget;
    };

    // The exact texts are part of the check, so a change of wording in the application has to be
    // made here as well.
    const Warning cannotWrite{"Error whilst saving", "Couldn't write to the specified file!"};
    const Warning cannotRead{"Error whilst loading", "Couldn't read from the specified file!"};

    class StateFileErrors : public StandaloneApp, public testing::WithParamInterface<FileErrorCase>
    {
    };

    /** Everything in the folder, folders marked with a slash, sorted. */
    juce::String listing (const juce::File& folder)
    {
        juce::StringArray names;

        // Goes through subfolders too. The order of a directory is not fixed, so the names are
        // sorted before they are joined; for makeFolderAndBlocker that gives: blocker folder/
        // folder/kept.txt.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : ""));

        names.sort (false);
        return names.joinIntoString (" ");
    }

    TEST_P (StateFileErrors, ShowTheWarningBoxAndChangeNothing)
    {
        const auto scratch = root.getChildFile ("files");
        scratch.createDirectory();
        const auto target = GetParam().makeTarget (scratch);
        // Taken after makeTarget has set up its files, so these count as present and anything
        // added or removed later shows up.
        const auto filesBefore = listing (scratch);

        auto run = start();
        auto& p = run->processor();
        makeEverythingDiffer (p);
        const auto before = stateBytes (p);

        if (GetParam().saving)
            run->window().saveStateToFile (target);
        else
            run->window().loadStateFromFile (target);

        // Compares the whole list, so a second box for the same failure would fail the test as
        // well.
        EXPECT_EQ (warnings, std::vector<Warning>{GetParam().saving ? cannotWrite : cannotRead});
        EXPECT_EQ (stateBytes (p), before);
        EXPECT_EQ (listing (scratch), filesBefore) << "a failed save must leave no file behind and touch none";
    }

    // Prepares two targets that cannot be written: a path below blocker, which is a plain file,
    // and folder itself, which holds a file and so cannot simply be replaced. Returns scratch so
    // that the caller can name the target in the same expression.
    juce::File makeFolderAndBlocker (const juce::File& scratch)
    {
        scratch.getChildFile ("folder").createDirectory();
        scratch.getChildFile ("folder/kept.txt").replaceWithText ("kept");
        scratch.getChildFile ("blocker").replaceWithText ("a file where a folder is expected");
        return scratch;
    }

    // Failures that no file permission can cause, so that they also fail for root.
    INSTANTIATE_TEST_SUITE_P (
        StandaloneApp, StateFileErrors,
        testing::Values (FileErrorCase{"SaveBelowAFile", true,
                                       [] (const juce::File& s)
                                       { return makeFolderAndBlocker (s).getChildFile ("blocker/show.tovistate"); }},
                         FileErrorCase{"SaveOntoAFolder", true,
                                       [] (const juce::File& s)
                                       { return makeFolderAndBlocker (s).getChildFile ("folder"); }},
                         FileErrorCase{"LoadAMissingFile", false,
                                       [] (const juce::File& s)
                                       {
                                           s.getChildFile ("folder").createDirectory();
                                           return s.getChildFile ("gone.tovistate");
                                       }},
                         FileErrorCase{"LoadAFolder", false,
                                       [] (const juce::File& s)
                                       {
                                           // The path exists, so a check for existence alone would
                                           // not catch this case.
                                           s.getChildFile ("folder").createDirectory();
                                           return s.getChildFile ("folder");
                                       }},
                         // A sparse file: larger than a state can be, without taking the disk space.
                         FileErrorCase{"LoadAFileFarTooLargeForAState", false,
                                       [] (const juce::File& s)
                                       {
                                           s.getChildFile ("folder").createDirectory();
                                           const auto file = s.getChildFile ("folder/huge.tovistate");
                                           file.create();
                                           // 3 shifted by 30 is 3221225472 bytes, more than a
                                           // signed 32-bit size can hold (2147483647). The LL is
                                           // needed so that the shift itself does not overflow.
                                           EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 3LL << 30), 0);
                                           return file;
                                       }}),
        CaseName());

    //==============================================================================
    TEST_F (StandaloneApp, SettingsThatCannotBeWrittenAreReportedWhileTheWindowIsUp)
    {
        // A file where the settings folder belongs: no permission mends that,
        // so the write fails for root too.
        const auto blocker = root.getChildFile (productName);
        ASSERT_TRUE (blocker.replaceWithText ("in the way"));

        auto run = start();
        makeEverythingDiffer (run->processor());

        std::stringstream errors;
        // Catches what the application writes to standard error. The old buffer must be put back
        // before errors is destroyed, or std::cerr would be left with a dangling one.
        auto* const standardError = std::cerr.rdbuf (errors.rdbuf());
        run->window().closeButtonPressed();
        std::cerr.rdbuf (standardError);

        // Must be an ASSERT, since the next lines read the first element.
        ASSERT_EQ (warnings.size(), 1u);
        EXPECT_EQ (warnings[0].title, "Error whilst saving settings");
        EXPECT_TRUE (warnings[0].message.contains (settingsFile().getFullPathName())) << warnings[0].message;
        EXPECT_TRUE (juce::String (errors.str()).contains ("could not write its settings file")) << errors.str();
        EXPECT_TRUE (run->window().isOnDesktop()) << "the window stays up for the user to read the warning";

        // Once the way is clear, asking again writes everything at once.
        ASSERT_TRUE (blocker.deleteFile());
        // Calls the store directly, without closing the window, so the run stays up and its state
        // can be compared with the file below.
        EXPECT_TRUE (run->app.storeStateAndSettings());

        const auto saved = readSettingsFile();
        juce::MemoryBlock state;
        // The settings hold the state as Base64 text, so it is decoded before the bytes are
        // compared.
        ASSERT_TRUE (state.fromBase64Encoding (saved->getValue (SettingsKeys::filterState)));
        EXPECT_EQ (state, stateBytes (run->processor()));
        // Still the one warning from the failed attempt: a store that succeeds adds none.
        EXPECT_EQ (warnings.size(), 1u);
    }

    //==============================================================================
    // A write that fails half way, as a full disk or a file-size limit makes
    // it: the file it was to replace keeps its bytes, no temporary file stays
    // behind, and the user is told.
    enum class WriteFailure
    {
        diskFull,
        onePageLeft, // the first page of the write fits, the rest does not
        fileSizeLimit
    };

    struct WriteFailureCase
    {
        std::string name;
        bool settingsFile; // else a state file of the Options menu
        WriteFailure failure;
    };

    // Without this, GoogleTest would print the case as raw bytes.
    void PrintTo (const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

    class WriteFailures : public StandaloneApp, public testing::WithParamInterface<WriteFailureCase>
    {
    protected:
        // A file that cannot be read gives an empty string, which the size check on the old bytes
        // then catches.
        std::string bytesOf (const juce::File& file) const
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            return data.toString().toStdString();
        }
    };

    TEST_P (WriteFailures, KeepTheOldFileWholeAndSaySo)
    {
        const auto& c = GetParam();
        const auto folder = c.settingsFile ? settingsFile().getParentDirectory() : root.getChildFile ("shows");
        ASSERT_TRUE (folder.createDirectory());

        // Declared before the run, so it is destroyed after it: the run can still write its
        // settings at shutdown while the small file system is mounted.
        std::unique_ptr<ScratchMount> mount;

        if (c.failure != WriteFailure::fileSizeLimit)
        {
            // The disk cases need a file system small enough to fill, mounted over the target's
            // folder. It must be there before the old file is written, so that the old file lies
            // on it too.
            mount = std::make_unique<ScratchMount> (folder.getFullPathName().toStdString(), "size=64k");

            // Not every machine lets a test mount something, so the case is skipped there with the
            // reason instead of failing.
            if (!mount->mounted())
                GTEST_SKIP() << mount->whyNot();
        }

        // The old file: settings written by an earlier run, or a state saved before.
        const auto target = c.settingsFile ? settingsFile() : folder.getChildFile ("show.tovistate");

        // The run is a temporary: it starts, stores its state and shuts down within the next
        // statement, which leaves a real settings file behind.
        if (c.settingsFile)
            start()->pressCloseButton();
        else
            ASSERT_TRUE (target.replaceWithText ("the state saved before, " + juce::String::repeatedString ("x", 500)));

        const auto oldBytes = bytesOf (target);
        // There must be an old file worth losing. The text above has 24 + 500 = 524 characters,
        // just over this bound.
        ASSERT_GT (oldBytes.size(), 500u);

        // Every slot filled: a state of more than 1024 bytes (the limit below),
        // in settings of more than a page (4096 bytes, in Base64).
        auto run = start();
        auto& p = run->processor();
        makeEverythingDiffer (p);
        setPointInValue (p, {23, 59, 59, 24});

        // Presets are counted from 1, so the last one is numPresetSlots itself.
        for (int n = 1; n <= GeneratorProcessor::numPresetSlots; ++n)
            p.savePointInToPreset (n);

        // Base64 turns 3 bytes into 4 characters, so 3300 bytes become 4400, which is more than a
        // page of 4096. Without that, the case with one page left would succeed.
        ASSERT_GT (stateBytes (p).getSize(), 3300u);

        {
            // Lives for this block alone. Past it, files can grow again, which the run needs to
            // write its settings when it ends.
            std::unique_ptr<FileSizeLimit> limit;

            if (c.failure == WriteFailure::fileSizeLimit)
            {
                // Below the 3300 bytes of the state, so the write breaks off after it has begun.
                limit = std::make_unique<FileSizeLimit> (1024);
                ASSERT_TRUE (limit->isApplied());
            }
            else
            {
                // One page stays free for onePageLeft, so the write starts well and then fails;
                // with 0 it finds no room from the start.
                const auto spare = c.failure == WriteFailure::onePageLeft ? (size_t)::sysconf (_SC_PAGESIZE) : 0;
                ASSERT_TRUE (fillFileSystem (folder.getFullPathName().toStdString(), "filler", spare));
            }

            std::stringstream errors;
            auto* const standardError = std::cerr.rdbuf (errors.rdbuf());

            // Each kind of file is written the way a user would cause it: settings by closing the
            // window, a state file through the Options menu's save.
            if (c.settingsFile)
                run->window().closeButtonPressed();
            else
                run->window().saveStateToFile (target);

            std::cerr.rdbuf (standardError);
        }

        const auto bytesNow = bytesOf (target);
        // Compared inside EXPECT_TRUE so that a failure prints both sizes and the first 200 bytes,
        // not two whole files.
        EXPECT_TRUE (bytesNow == oldBytes)
            << "the file holds " << bytesNow.size() << " bytes in place of its " << oldBytes.size() << ":\n"
            << bytesNow.substr (0, 200);

        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (f.getFileName() != "filler")
                names.add (f.getFileName());

        EXPECT_EQ (names.joinIntoString (" | "), target.getFileName()) << "no temporary file is left behind";

        // Exactly one box: the user is told, and told once.
        ASSERT_EQ (warnings.size(), 1u);
        EXPECT_EQ (warnings[0].title, c.settingsFile ? "Error whilst saving settings" : "Error whilst saving");

        // The way clear, the run ends by writing its settings as usual.
        folder.getChildFile ("filler").deleteFile();
    }

    INSTANTIATE_TEST_SUITE_P (
        StandaloneApp, WriteFailures,
        testing::Values (WriteFailureCase{"StateFileOnAFullDisk", false, WriteFailure::diskFull},
                         WriteFailureCase{"StateFileOverAFileSizeLimit", false, WriteFailure::fileSizeLimit},
                         WriteFailureCase{"SettingsOnAFullDisk", true, WriteFailure::diskFull},
                         WriteFailureCase{"SettingsOnADiskWithOnePageLeft", true, WriteFailure::onePageLeft},
                         WriteFailureCase{"SettingsOverAFileSizeLimit", true, WriteFailure::fileSizeLimit}),
        CaseName());

    TEST_F (StandaloneApp, SavingOverAStateFileReplacesItWholeAndKeepsItsPermissions)
    {
        const auto file = root.getChildFile ("show.tovistate");
        // 31 characters a thousand times make 31000 bytes. If the new state were written over the
        // old one without cutting it off, the rest would show in the comparison below.
        ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("an older and much longer state ", 1000)));
        // With the common umask of 022 a new file would get 0644, so 0640 afterwards shows that
        // the old file's mode was carried over to its replacement.
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0640), 0);

        auto run = start();
        makeEverythingDiffer (run->processor());
        run->window().saveStateToFile (file);

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        EXPECT_EQ (written, stateBytes (run->processor()));

        struct stat st;
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
        // The mask removes the file type and leaves the permission bits, together with
        // set-user-id, set-group-id and sticky.
        EXPECT_EQ (st.st_mode & 07777, 0640u);
        // Looks for files only, so the settings folder in the same root does not count.
        EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*"), juce::Array<juce::File>{file})
            << "no temporary file is left behind";
        EXPECT_TRUE (warnings.empty());
    }

    //==============================================================================
    struct NotAStateCase
    {
        std::string name;
        // Writes the unusable content to the path it is given, as the fixture's folder exists only
        // once the test runs.
        std::function<void (const juce::File&)> write;
    };

    class FilesWithoutAState : public StandaloneApp, public testing::WithParamInterface<NotAStateCase>
    {
    };

    TEST_P (FilesWithoutAState, ChangeNothingAndRaiseNoBox)
    {
        const auto file = root.getChildFile ("not-a-state");
        GetParam().write (file);

        auto run = start();
        auto& p = run->processor();
        makeEverythingDiffer (p);
        const auto before = stateBytes (p);

        run->window().loadStateFromFile (file);

        // These files can be read but hold no state of this application, so loading passes over
        // them in silence. The warning box is kept for files that cannot be read at all, as in
        // StateFileErrors.
        EXPECT_EQ (stateBytes (p), before);
        EXPECT_TRUE (warnings.empty());
    }

    INSTANTIATE_TEST_SUITE_P (
        StandaloneApp, FilesWithoutAState,
        testing::Values (NotAStateCase{"Empty", [] (const juce::File& f) { f.create(); }},
                         NotAStateCase{"Text",
                                       [] (const juce::File& f) { f.replaceWithText ("Show running order\nCue 1\n"); }},
                         NotAStateCase{"RandomBytes",
                                       [] (const juce::File& f)
                                       {
                                           juce::MemoryBlock noise (4096);
                                           // A fixed seed gives the same bytes in every run, so a
                                           // failure can be repeated.
                                           juce::Random random (7);
                                           random.fillBitsRandomly (noise.getData(), noise.getSize());
                                           f.replaceWithData (noise.getData(), noise.getSize());
                                       }},
                         NotAStateCase{"StateOfAnotherPlugin",
                                       [] (const juce::File& f)
                                       {
                                           // Built with the helper for state blobs, but around XML
                                           // with another plugin's root tag, so being in the right
                                           // format must not be enough to be accepted.
                                           const auto blob = makeStateBlob (
                                               "<OTHER_SYNTH><PARAM id=\"RUN\" value=\"0\"/></OTHER_SYNTH>");
                                           f.replaceWithData (blob.getData(), blob.getSize());
                                       }}),
        CaseName());

    //==============================================================================
    TEST_F (StandaloneApp, ResetEmptiesTheSlotsRemovesTheStoredStateAndTheNextStartHasDefaults)
    {
        {
            auto run = start();
            makeEverythingDiffer (run->processor());
            run->pressCloseButton();
            // The entry must be there first, or its absence after the reset would show nothing.
            ASSERT_TRUE (run->settings().containsKey (SettingsKeys::filterState));

            run->window().handleOptionsMenuResult (StandaloneWindow::resetItem);

            auto& fresh = run->processor();
            EXPECT_EQ (settledStateOf (fresh), defaultSettledState());
            EXPECT_EQ (parameter (fresh, ParamIds::run), 0.0f);
            EXPECT_FALSE (run->settings().containsKey (SettingsKeys::filterState));

            // A reset must leave a window that can be used: an editor that is on screen, in
            // content of the usual width.
            auto* editor = fresh.getActiveEditor();
            ASSERT_NE (editor, nullptr);
            EXPECT_TRUE (editor->isShowing());
            EXPECT_EQ (run->window().getContentComponent()->getBounds().getWidth(), 900);

            // Closing stores a state again, now the default one, so the next start is tested with
            // the entry present.
            run->pressCloseButton();
        }

        auto run = start();
        EXPECT_EQ (settledStateOf (run->processor()), defaultSettledState());
    }

    TEST_F (StandaloneApp, OptionsMenuOffersItsFourItems)
    {
        const auto menu = StandaloneWindow::createOptionsMenu();
        juce::StringArray items;

        // Turns the menu into one line of text, so ids, wording, order and separators are checked
        // together. The ids matter because handleOptionsMenuResult is given one of them.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("--") : juce::String (item.itemID) + " " + item.text);
        }

        EXPECT_EQ (items.joinIntoString (" | "),
                   "1 Audio/MIDI Settings... | -- | 2 Save current state... | 3 Load a saved state... | -- "
                   "| 4 Reset to default state");
    }

    //==============================================================================
    struct PlacementCase
    {
        std::string name;
        // Nothing means that no position is written before the start, and the window is then
        // expected in the centre.
        std::optional<juce::Point<int>> stored;
    };

    class WindowPlacement : public StandaloneApp, public testing::WithParamInterface<PlacementCase>
    {
    };

    TEST_P (WindowPlacement, LiesWhollyInsideTheDisplayAndMovesNoMoreThanNeeded)
    {
        if (const auto stored = GetParam().stored)
        {
            // Written with the application's own options, so the file lands where the run will
            // look for it. It must be saved before start, since the position is wanted when the
            // window is made.
            auto settings = std::make_unique<juce::PropertiesFile> (standaloneSettingsOptions (root));
            settings->setValue (SettingsKeys::windowX, stored->x);
            settings->setValue (SettingsKeys::windowY, stored->y);
            ASSERT_TRUE (settings->save());
        }

        auto run = start();
        const auto bounds = run->window().getBounds();
        const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds)->userArea;

        // The whole window must be inside the usable area, not just its title bar or a corner.
        EXPECT_TRUE (area.contains (bounds)) << bounds.toString() << " in " << area.toString();

        if (const auto stored = GetParam().stored)
        {
            // The smallest move that brings the window inside. In an area from 0 to 1280 with a
            // window 900 wide, 5000 becomes 1280 - 900 = 380, -300 becomes 0, and 40 stays 40.
            const auto expected =
                juce::Point<int> (juce::jlimit (area.getX(), area.getRight() - bounds.getWidth(), stored->x),
                                  juce::jlimit (area.getY(), area.getBottom() - bounds.getHeight(), stored->y));
            EXPECT_EQ (bounds.getPosition(), expected);
        }
        else
        {
            EXPECT_EQ (bounds.getCentre(), area.getCentre());
        }
    }

    INSTANTIATE_TEST_SUITE_P (StandaloneApp, WindowPlacement,
                              testing::Values (PlacementCase{"Inside", juce::Point<int> (40, 30)},
                                               PlacementCase{"PastTheBottomRight", juce::Point<int> (5000, 4000)},
                                               PlacementCase{"PartlyLeftAndAbove", juce::Point<int> (-300, -20)},
                                               PlacementCase{"NoneStored", std::nullopt}),
                              CaseName());

    //==============================================================================
    struct DamagedSettingsCase
    {
        std::string name;
        std::string fileContent;
        bool keepsLastStateFile; // the damage leaves the other entries readable
    };

    // Wraps the values in a well-formed settings file after one good entry. Whether that entry
    // survives shows that damage to one value does not cost the others.
    std::string propertiesWith (const std::string& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
               "  <VALUE name=\"lastStateFile\" val=\"/shows/opening.tovistate\"/>\n" +
               values + "\n</PROPERTIES>\n";
    }

    // The text decodes without an error, but to 300 bytes that are no state. That gets past the
    // Base64 check and tests the step after it; the fixed seed keeps the bytes the same in each
    // run.
    std::string encodedGarbageState()
    {
        juce::MemoryBlock noise (300);
        juce::Random (11).fillBitsRandomly (noise.getData(), noise.getSize());
        return noise.toBase64Encoding().toStdString();
    }

    class DamagedSettings : public StandaloneApp, public testing::WithParamInterface<DamagedSettingsCase>
    {
    };

    TEST_P (DamagedSettings, LeaveAWorkingAppWithDefaultsThatSavesAGoodFile)
    {
        settingsFile().getParentDirectory().createDirectory();
        // Written with its length and not as text, because one of the cases has a zero byte in it.
        ASSERT_TRUE (settingsFile().replaceWithData (GetParam().fileContent.data(), GetParam().fileContent.size()));
        Settled changed;

        {
            auto run = start();
            auto& p = run->processor();

            EXPECT_EQ (settledStateOf (p), defaultSettledState());
            EXPECT_EQ (parameter (p, ParamIds::run), 0.0f);
            ASSERT_NE (p.getActiveEditor(), nullptr);
            EXPECT_TRUE (run->window().isOnDesktop());
            // Holds in the cases with a damaged window position too: the window must still come up
            // where it can be seen.
            EXPECT_TRUE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.contains (
                run->window().getBounds()));

            makeEverythingDiffer (p);
            // Kept for the last check, which shows that the damaged file was replaced by one that
            // works.
            changed = settledStateOf (p);
            run->pressCloseButton();
        }

        const auto saved = readSettingsFile();

        if (GetParam().keepsLastStateFile)
        {
            // Asked just of the cases whose file is still readable as settings; where the whole
            // file is broken, this entry is lost with it.
            EXPECT_EQ (saved->getValue (SettingsKeys::lastStateFile), "/shows/opening.tovistate");
        }

        auto again = start();
        EXPECT_EQ (settledStateOf (again->processor()), changed) << "the next start restores what was stored";
    }

    // The explicit length of 22 in the first case keeps the zero byte from ending the string. The
    // cut at 70 characters falls three letters into the name of the first entry, so the XML never
    // closes.
    INSTANTIATE_TEST_SUITE_P (
        StandaloneApp, DamagedSettings,
        testing::Values (
            DamagedSettingsCase{"RandomBytes", std::string ("\x13\x88\xfe\x00garbage\xff\x01 and more", 22), false},
            DamagedSettingsCase{"CutOffMidWrite", propertiesWith ("").substr (0, 70), false},
            DamagedSettingsCase{"AnotherProgramsXml",
                                "<?xml version=\"1.0\"?><config><entry key=\"volume\">11</entry></config>", false},
            DamagedSettingsCase{"StateThatIsNotBase64",
                                propertiesWith ("<VALUE name=\"filterState\" val=\"**not encoded**\"/>"), true},
            DamagedSettingsCase{"StateThatDecodesToNoise",
                                propertiesWith ("<VALUE name=\"filterState\" val=\"" + encodedGarbageState() + "\"/>"),
                                true},
            DamagedSettingsCase{"StateOfAnotherPlugin",
                                propertiesWith ("<VALUE name=\"filterState\" val=\"" +
                                                makeStateBlob ("<OTHER><PARAM id=\"HOURS\" value=\"9\"/></OTHER>")
                                                    .toBase64Encoding()
                                                    .toStdString() +
                                                "\"/>"),
                                true},
            DamagedSettingsCase{
                "DeviceSetupOfAMissingDevice",
                propertiesWith ("<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"JACK\" "
                                "audioOutputDeviceName=\"unplugged\" audioDeviceRate=\"-3\" "
                                "audioDeviceBufferSize=\"999999999\" audioDeviceOutChans=\"zz\"/></VALUE>"),
                true},
            DamagedSettingsCase{"DeviceSetupThatIsNotOne",
                                propertiesWith ("<VALUE name=\"audioSetup\" val=\"hello\"/>"
                                                "<VALUE name=\"shouldMuteInput\" val=\"maybe\"/>"),
                                true},
            DamagedSettingsCase{
                "WindowPositionThatIsNotANumber",
                propertiesWith (
                    "<VALUE name=\"windowX\" val=\"left\"/><VALUE name=\"windowY\" val=\"99999999999999\"/>"),
                true}),
        CaseName());
} // namespace
