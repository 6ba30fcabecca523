// The main of the tests that open a plug-in's window inside this process, as
// a DAW does. JUCE opens the display when it first needs it and closes it at
// its shutdown, the plug-in's copy of JUCE as well: the X server of the tests'
// own is started before JUCE starts and stopped only after it has shut down.

#include "ProcessSupport.h"
#include "XWindows.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    std::unique_ptr<XvfbServer> xServer;

    if (!GTEST_FLAG_GET (list_tests))
    {
        xServer = std::make_unique<XvfbServer>();

        if (!xServer->started())
        {
            std::cerr << "could not start Xvfb, which these tests need as their display\n";
            return 1;
        }

        ::setenv ("DISPLAY", xServer->displayName().c_str(), 1);

        // Without a window manager JUCE asks the X server for properties it
        // does not know; a host's toolkit goes on after such errors.
        keepGoingAfterXErrors();
    }

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    return result;
}
