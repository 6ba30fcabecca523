#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A top-level window for one component, on a peer of its own that keeps its
    pixels in memory, so that repainting can be watched without a display.

    The peer does with repaint() what JUCE's X11 peer does: it collects the
    areas, scaled to device pixels, into one region, and on flush() (the X11
    peer's next vertical blank) it paints that region the same way, into a
    scratch image at the region's origin through JUCE's software renderer,
    clipped to the region, and copies the painted areas onto its screen, an
    image that keeps whatever earlier flushes left there.
*/
class OffscreenWindow : public juce::Component
{
public:
    /** Shows the content at (0, 0), following its size, on a display of that scale. */
    OffscreenWindow (juce::Component& content, double displayScale);
    ~OffscreenWindow() override;

    /** Paints what has been repainted since the last flush; returns that region
        (device pixels), empty when nothing was.
    */
    juce::RectangleList<int> flush();

    /** The window as the flushes have left it, in device pixels. */
    const juce::Image& screen() const noexcept { return screenImage; }

    /** The whole window painted afresh, as a newly exposed window would be,
        without any image the content keeps of itself.
    */
    juce::Image paintedAfresh();

    /** What repaint() has asked for since the last flush (device pixels). */
    juce::RectangleList<int> pendingRegion() const;

private:
    class Peer;

    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;
    void childBoundsChanged (juce::Component*) override;

    juce::Component& content;
    const double scale;
    juce::Image screenImage;
    Peer* peer = nullptr; // owned by JUCE's desktop, deleted with the window
};
