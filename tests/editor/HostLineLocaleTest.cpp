// The HOST line under a C locale whose decimal point is a comma, as a host may
// set LC_NUMERIC for itself. The test makes its own German locale from the
// sources of Debian's locales package into a scratch folder and points glibc
// at it through LOCPATH, so that it needs no locale installed on the machine.

#include "EditorTestSupport.h"
#include "support/ScratchFolder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace
{
    using namespace editortest;

    /** Makes a locale with localedef into the folder; empty on success, else what went wrong. */
    std::string makeLocale (const juce::File& folder, const char* source, const char* charmap, const char* name)
    {
        juce::ChildProcess localedef;
        const auto target = folder.getChildFile (name).getFullPathName();

        if (!localedef.start (juce::StringArray{"localedef", "-i", source, "-f", charmap, target}))
            return "localedef could not be started (it comes with Debian's libc-bin)";

        const auto output = localedef.readAllProcessOutput();

        if (!localedef.waitForProcessToFinish (120000) || localedef.getExitCode() != 0)
            return "localedef failed (the locale sources come with Debian's locales package, which "
                   "scripts/setup.sh installs):\n" +
                   output.toStdString();

        return {};
    }

    /** LC_NUMERIC set to a locale of the test's own for the test's lifetime. */
    struct ScopedNumericLocale
    {
        explicit ScopedNumericLocale (const juce::File& localeFolder, const char* name)
        {
            ::setenv ("LOCPATH", localeFolder.getFullPathName().toRawUTF8(), 1);
            applied = std::setlocale (LC_NUMERIC, name) != nullptr;
        }

        ~ScopedNumericLocale()
        {
            std::setlocale (LC_NUMERIC, "C");
            ::unsetenv ("LOCPATH");
        }

        bool applied = false;
    };

    std::string printed (double value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.1f", value);
        return text;
    }

    TEST (HostLineLocale, ReadsWithADecimalPointUnderACommaLocale)
    {
        ScratchFolder locales{"tovi-locales"};
        ASSERT_EQ (makeLocale (locales.folder, "de_DE", "UTF-8", "de_DE.UTF-8"), "");

        const ScopedNumericLocale german (locales.folder, "de_DE.UTF-8");
        ASSERT_TRUE (german.applied);
        ASSERT_EQ (printed (44.1), "44,1") << "the locale must write a decimal comma, or the test proves nothing";

        for (const auto& [rate, text] : {std::pair<double, const char*>{44100.0, "HOST 44.1 kHz"},
                                         std::pair<double, const char*>{48000.0, "HOST 48.0 kHz"}})
        {
            EditorRig rig (rate, juce::AudioProcessor::wrapperType_Standalone);
            rig.openEditor();
            const auto picture = snapshot (*rig.editor);

            EXPECT_TRUE (showsText (picture,
                                    {text,
                                     juce::Font (15.0f, juce::Font::bold),
                                     {430, 114, 290, 25},
                                     juce::Justification::centredLeft,
                                     true,
                                     juce::Colour (0xff6edef1),
                                     juce::Colour (0xff0c132a)},
                                    coveredIn (*rig.editor)))
                << text;
        }
    }
} // namespace
