#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // These tests draw without a display. JUCE connects to one when asked for
    // the screens, falling back to ":0.0" when DISPLAY is unset, and would then
    // depend on whatever X server runs there. Xlib cannot parse this name, so
    // no connection is ever made. Tests that need a display start their own.
    ::setenv ("DISPLAY", ":none", 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
