#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

/** A window on an X server and where it lies inside another window, in that
    window's pixels.
*/
struct XWindowArea
{
    unsigned long id = 0;
    unsigned long parent = 0;
    juce::Rectangle<int> bounds;
};

/** The mapped top-level window with exactly this name, or 0 when there is none
    or the display cannot be opened.
*/
unsigned long findTopLevelXWindow (const std::string& displayName, const std::string& name);

/** The mapped windows inside a window, every level down, parents before their
    children, each with its bounds relative to that window.
*/
std::vector<XWindowArea> xWindowsInside (const std::string& displayName, unsigned long window);

/** The windows inside a window that hold no window of their own and show in
    it: where the programs that own them draw. (Toolkits keep mapped windows of
    one pixel outside, for focus and the like.)
*/
std::vector<XWindowArea> innermostXWindowsInside (const std::string& displayName, unsigned long window);

/** Puts the mouse pointer at a point of the screen; false when the display
    cannot be opened.
*/
bool moveXPointer (const std::string& displayName, juce::Point<int> position);

/** Lets this process go on after an X error, as a host's toolkit does (GTK's
    handler logs them, JUCE's own only in a standalone application); Xlib's
    default handler ends the process. Returns how many errors came so far.
*/
int keepGoingAfterXErrors();
