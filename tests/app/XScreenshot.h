#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

/** What an X window shows, read back from the X server, or an invalid image
    when the display or the window cannot be read.
*/
juce::Image captureXWindow (const std::string& displayName, unsigned long windowId);
