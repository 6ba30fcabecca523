/*
 * Gives a component a JUCE window whose peer paints into memory instead of onto a display. Calls
 * to repaint() reach the peer, which gathers them in device pixels. flush() then renders the
 * gathered region into a scratch image and copies just those areas onto the lasting screen image,
 * so an area nobody asked to repaint keeps its old pixels. paintedAfresh() draws the content
 * directly and touches neither the pending region nor the screen, which makes it a reference to
 * compare the screen with. The content's size drives the window's, and a change of size marks the
 * whole window for repainting.
 */
#include "OffscreenWindow.h"

#include <cstring>

class OffscreenWindow::Peer : public juce::ComponentPeer
{
public:
    Peer (OffscreenWindow& w, int flags) : ComponentPeer (w, flags), window (w) {}

    /** LinuxComponentPeer::LinuxRepaintManager::performAnyPendingRepaintsNow(), with
        the screen as an image.
    */
    juce::RectangleList<int> paintPendingRegion()
    {
        // The region is taken and cleared before painting, so that a repaint() made by a paint
        // routine waits for the next flush instead of being wiped out with this one.
        const auto originalRepaintRegion = regionsNeedingRepaint;
        regionsNeedingRepaint.clear();
        const auto totalArea = originalRepaintRegion.getBounds();

        if (totalArea.isEmpty())
            return {};

        juce::Image image (juce::Image::ARGB, totalArea.getWidth(), totalArea.getHeight(), true);
        // The clip has to be relative to the scratch image: if the region's bounds start at (100,
        // 40), an area at (110, 45) becomes (10, 5).
        juce::RectangleList<int> adjustedList (originalRepaintRegion);
        adjustedList.offsetAll (-totalArea.getX(), -totalArea.getY());

        {
            auto context =
                component.getLookAndFeel().createGraphicsContext (image, -totalArea.getPosition(), adjustedList);
            // The origin given above is in device pixels, so the scale is added after it and
            // applies to the content's own coordinates alone.
            context->addTransform (juce::AffineTransform::scale ((float)window.scale));
            handlePaint (*context);
        }

        auto& screen = window.screenImage;
        const auto screenArea = component.getLocalBounds() * window.scale;

        // Also true on the first flush, when the screen is still a null image. After a change of
        // size the old pixels stay at the top left.
        if (screen.getBounds() != screenArea.withZeroOrigin())
        {
            juce::Image resized (juce::Image::ARGB, screenArea.getWidth(), screenArea.getHeight(), true);
            resized.clear (resized.getBounds(), juce::Colours::magenta); // what was never painted shows up
            juce::Graphics (resized).drawImageAt (screen, 0, 0);
            screen = resized;
        }

        const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData target (screen, juce::Image::BitmapData::writeOnly);

        // Only the areas themselves are copied, not their bounding box: between them the clip kept
        // the scratch image transparent, and copying that would erase good pixels.
        for (const auto& area : originalRepaintRegion)
        {
            // An area collected before the window shrank can reach past the present screen.
            const auto clipped = area.getIntersection (screen.getBounds());

            // Copied row by row, as the two images differ in width; both are ARGB, so one pixel
            // stride serves for both.
            for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
                std::memcpy (target.getPixelPointer (clipped.getX(), y),
                             source.getPixelPointer (clipped.getX() - totalArea.getX(), y - totalArea.getY()),
                             (size_t)(clipped.getWidth() * target.pixelStride));
        }

        return originalRepaintRegion;
    }

    juce::RectangleList<int> pending() const { return regionsNeedingRepaint; }

    // LinuxComponentPeer::repaint() and LinuxRepaintManager::repaint()
    void repaint (const juce::Rectangle<int>& area) override
    {
        // Clipping comes first because bounds are unscaled. At scale 2 an area (10, 5, 20, 8) is
        // stored as (20, 10, 40, 16).
        regionsNeedingRepaint.add (area.getIntersection (bounds.withZeroOrigin()) * window.scale);
    }

    // Whatever is painted this way is gone from the pending region, so the next flush() does not
    // report it.
    void performAnyPendingRepaintsNow() override { paintPendingRegion(); }

    // Bounds are in the window's own units, as the X11 peer keeps them.
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override
    {
        // Must be compared before bounds is overwritten, and repaint() must come after, since it
        // clips to bounds. A mere move repaints nothing.
        const bool resized = newBounds.getWidth() != bounds.getWidth() || newBounds.getHeight() != bounds.getHeight();
        bounds = newBounds;

        // A resized X window is exposed whole.
        if (resized)
            repaint (bounds.withZeroOrigin());
    }

    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using ComponentPeer::globalToLocal;
    using ComponentPeer::localToGlobal;
    double getPlatformScaleFactor() const noexcept override { return window.scale; }

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> localPos, bool) const override
    {
        return bounds.withZeroOrigin().contains (localPos);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }

private:
    OffscreenWindow& window;
    // Read from the window as the peer is made, so window must stay declared before it.
    juce::Rectangle<int> bounds{window.getBounds()};
    juce::RectangleList<int> regionsNeedingRepaint;
};

//==============================================================================
OffscreenWindow::OffscreenWindow (juce::Component& contentToShow, double displayScale)
    : content (contentToShow), scale (displayScale)
{
    // Set before the window is on the desktop, because JUCE recreates an existing peer when
    // opacity changes.
    setOpaque (content.isOpaque());
    addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    setSize (content.getWidth(), content.getHeight());
    setVisible (true);
    // Calls createNewPeer(), which sets peer for the flush below.
    addToDesktop (0);
    flush(); // the first expose
}

OffscreenWindow::~OffscreenWindow()
{
    // The content belongs to the caller and must outlive this window; it is only detached here.
    removeChildComponent (&content);
    removeFromDesktop();
    // Removal from the desktop has deleted the peer, so the pointer must not be used again.
    peer = nullptr;
}

juce::ComponentPeer* OffscreenWindow::createNewPeer (int styleFlags, void*)
{
    // A pointer of the derived type is kept because paintPendingRegion() and pending() are not
    // part of ComponentPeer.
    peer = new Peer (*this, styleFlags);
    return peer;
}

void OffscreenWindow::childBoundsChanged (juce::Component* child)
{
    if (child == &content)
        setSize (content.getWidth(), content.getHeight());
}

juce::RectangleList<int> OffscreenWindow::flush()
{
    return peer != nullptr ? peer->paintPendingRegion() : juce::RectangleList<int>();
}

juce::RectangleList<int> OffscreenWindow::pendingRegion() const
{
    return peer != nullptr ? peer->pending() : juce::RectangleList<int>();
}

juce::Image OffscreenWindow::paintedAfresh()
{
    // What a whole repaint draws, at the window's origin; the content is
    // painted itself, not copied from any image it keeps of itself.
    const auto area = getLocalBounds() * scale;
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float)scale));
    content.paintEntireComponent (g, true);
    return image;
}
