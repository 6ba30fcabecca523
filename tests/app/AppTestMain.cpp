// The main of the in-process application tests. The window needs a display:
// on Linux the tests bring their own X server. Audio devices are hidden, so
// that the tests run the same with or without a sound card.

#include "ProcessSupport.h"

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

        // No JACK server by this name exists, and ALSA gets a configuration
        // that defines no device.
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
        ::setenv ("JACK_DEFAULT_SERVER", ("tovi-no-server-" + std::to_string (::getpid())).c_str(), 1);
        ::setenv ("ALSA_CONFIG_PATH", "/dev/null", 1);
    }

    // Run JUCE as it runs in the application: among other things it then
    // handles X errors itself instead of leaving them to Xlib, which ends the
    // process on the first one. The function is never called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    return result;
}
