/*
 * Finds windows by walking the X server's window tree, and moves its pointer. Each lookup opens a
 * connection of its own, which closes itself on every way out, so callers keep only plain window
 * ids. A window may vanish between being listed and being asked about, which raises an X error;
 * the process outlives that only with the counting handler installed beforehand.
 */
#include "XWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace
{
    // Atomic, as Xlib calls the handler in whichever thread meets the error.
    std::atomic<int> xErrors{0};

    int countXError (Display*, XErrorEvent*)
    {
        ++xErrors;
        return 0;
    }

    struct DisplayCloser
    {
        void operator() (Display* d) const { XCloseDisplay (d); }
    };

    using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

    DisplayConnection openDisplay (const std::string& name) { return DisplayConnection (XOpenDisplay (name.c_str())); }

    // The direct children, in stacking order from the bottom up; empty when the query fails.
    std::vector<Window> childrenOf (Display* display, Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return {};

        std::vector<Window> result (children, children + count);

        if (children != nullptr)
            XFree (children);

        return result;
    }

    bool isViewable (Display* display, Window window, XWindowAttributes& attributes)
    {
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // Depth first, each window added before its own children. One that is not viewable is skipped
    // with all below it, since nothing inside it can be viewable either.
    void collectInside (Display* display, Window top, Window window, std::vector<XWindowArea>& found)
    {
        for (auto child : childrenOf (display, window))
        {
            XWindowAttributes attributes{};

            if (!isViewable (display, child, attributes))
                continue;

            int x = 0, y = 0;
            Window ignored = 0;
            // Measured from top, not from the parent: without borders, a window at (5, 5) inside
            // one at (10, 20) gets (15, 25).
            XTranslateCoordinates (display, child, top, 0, 0, &x, &y, &ignored);
            found.push_back ({child, window, {x, y, attributes.width, attributes.height}});
            collectInside (display, top, child, found);
        }
    }
} // namespace

unsigned long findTopLevelXWindow (const std::string& displayName, const std::string& name)
{
    const auto display = openDisplay (displayName);

    if (display == nullptr)
        return 0;

    // Only direct children of the root count, so a window that a window manager has put into a
    // frame is not found by its own name.
    for (auto window : childrenOf (display.get(), DefaultRootWindow (display.get())))
    {
        XWindowAttributes attributes{};
        char* windowName = nullptr;

        if (!isViewable (display.get(), window, attributes) || XFetchName (display.get(), window, &windowName) == 0)
            continue;

        const bool matches = windowName != nullptr && name == windowName;
        XFree (windowName);

        if (matches)
            return window;
    }

    return 0;
}

std::vector<XWindowArea> xWindowsInside (const std::string& displayName, unsigned long window)
{
    std::vector<XWindowArea> found;

    if (const auto display = openDisplay (displayName))
        collectInside (display.get(), window, window, found);

    return found;
}

std::vector<XWindowArea> innermostXWindowsInside (const std::string& displayName, unsigned long window)
{
    const auto display = openDisplay (displayName);
    XWindowAttributes attributes{};

    if (display == nullptr || XGetWindowAttributes (display.get(), window, &attributes) == 0)
        return {};

    const juce::Rectangle<int> area (attributes.width, attributes.height);
    std::vector<XWindowArea> inside, innermost;
    collectInside (display.get(), window, window, inside);

    // Innermost means that no collected window names it as parent, so one whose children are all
    // unmapped still counts. A one-pixel window at (-1, -1) misses the area, which starts at (0,
    // 0), and drops out.
    for (const auto& w : inside)
        if (w.bounds.intersects (area) &&
            std::none_of (inside.begin(), inside.end(), [&w] (const XWindowArea& o) { return o.parent == w.id; }))
            innermost.push_back (w);

    return innermost;
}

bool moveXPointer (const std::string& displayName, juce::Point<int> position)
{
    const auto display = openDisplay (displayName);

    if (display == nullptr)
        return false;

    XWarpPointer (display.get(), None, DefaultRootWindow (display.get()), 0, 0, 0, 0, position.x, position.y);
    // Waits until the server has handled the move, so it is done when this returns.
    XSync (display.get(), False);
    return true;
}

int keepGoingAfterXErrors()
{
    // Holds for the whole process and every display; calling it again just reads the count.
    XSetErrorHandler (countXError);
    return xErrors.load();
}
