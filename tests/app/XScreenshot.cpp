/*
 * Reads a window's pixels over a connection opened for that one call and closed before returning.
 * The window's size comes first, then one image of that size, whose pixels go one by one through
 * the image's own colour masks into an RGB copy. A failed step leaves the result the invalid image
 * it began as.
 */
#include "XScreenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    /** Scales a masked channel of a pixel to 0 ... 255. */
    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask has no set bit for the loop below to stop at.
        if (mask == 0)
            return 0;

        int shift = 0;

        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto max = mask >> shift;
        // Multiplied before dividing, to keep the fraction: with mask 0xf800, shift is 11 and max
        // 31, so 16 becomes 4080 / 31 = 131.
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / max);
    }
} // namespace

juce::Image captureXWindow (const std::string& displayName, unsigned long windowId)
{
    auto* display = XOpenDisplay (displayName.c_str());

    if (display == nullptr)
        return {};

    juce::Image result;
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (display, windowId, &attributes) != 0)
    {
        if (auto* image = XGetImage (display, windowId, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                                     AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);

            for (int y = 0; y < attributes.height; ++y)
            {
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (image, x, y);
                    result.setPixelAt (x, y,
                                       juce::Colour (channel (pixel, image->red_mask),
                                                     channel (pixel, image->green_mask),
                                                     channel (pixel, image->blue_mask)));
                }
            }

            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return result;
}
