// The editor tests' main. They draw the window without any display, and must
// draw it the same on every machine: JUCE on Linux draws text in the first
// typeface of its list (Verdana, Bitstream Vera Sans, Luxi Sans, Liberation
// Sans, DejaVu Sans) that it finds among all installed fonts, and takes the
// desktop's scale from a display if one answers. So the tests see only the
// fonts that scripts/setup.sh installs, and no display.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::setenv ("JUCE_FONT_PATH", TOVI_TEST_FONT_DIR, 1);
    ::setenv ("DISPLAY", ":none", 1); // unset, JUCE would try :0.0

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
