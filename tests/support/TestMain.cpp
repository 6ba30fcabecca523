// The main of the test binaries that need no display. One that opens a
// window or asks for the desktop (the thread test's editor does) must not
// find an X server that happens to be there: with DISPLAY unset JUCE would
// try :0.0, and a server that vanishes from there ends the whole process.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::setenv ("DISPLAY", ":none", 1);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
