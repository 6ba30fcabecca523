/*
 * Paints the logo and icons into mock surroundings and saves the results as PNG files. The logo is
 * rendered once and painted into two headers, without and with the glow, and a corner of each
 * header is also enlarged. The icons are rendered again wherever they are needed, for the shared
 * sheet and for one enlarged file each. The writes form a single && chain, so the first failure
 * skips the rest and leaves the files already written in place.
 */
#include "ArtworkPreview.h"

#include "ToviMark.h"

#include <algorithm>

namespace
{
    constexpr int windowWidth = 900;
    constexpr int windowHeight = 500;

    /** The window's header as the editor paints it: background, stars, the glow
        while running, the logo, the maker badge and the caption.
    */
    juce::Image renderHeader (const juce::Image& logo, bool running)
    {
        juce::Image header (juce::Image::ARGB, windowWidth, 160, true, juce::SoftwareImageType());
        juce::Graphics g (header);
        g.fillAll (juce::Colour (0xff0c132a));

        // The positions come from fixed steps, so each run paints the same stars. y wraps at the
        // window's height, not the header's 160: star 1 lands at (146, 122), while star 2 at (273,
        // 211) falls below the image and is clipped.
        for (int i = 0; i < 70; ++i)
        {
            const auto x = (float) ((19 + 127 * i) % windowWidth);
            const auto y = (float) ((33 + 89 * i) % windowHeight);
            const auto s = (float) (i % 3 + 1);
            g.setColour (juce::Colour ((juce::uint8) 0x85, (juce::uint8) 0xc5, (juce::uint8) 0xf6,
                                       (juce::uint8) (70 + 50 * (i % 3))));
            g.fillEllipse (x, y, s, s);
        }

        // The glow also decides how strong the logo looks. The last star, i = 69, leaves a fill
        // with alpha 70 of 255, so the idle logo is drawn faint; the gradient replaces that fill
        // and the running logo comes out at full opacity.
        if (running)
        {
            // Radial, fading to nothing 158 - 76 = 82 pixels from the centre.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x9bff2e2c), 76.0f, 66.0f,
                                                     juce::Colour (0x00ff1922), 158.0f, 66.0f, true));
            g.fillEllipse (-5.0f, -5.0f, 164.0f, 153.0f);
        }

        // No colour is set here on purpose: the logo takes the opacity of the current fill.
        g.drawImageWithin (logo, 8, 0, 135, 135, juce::RectanglePlacement::centred);

        g.setColour (juce::Colour (0xffff9426));
        g.fillRoundedRectangle (138.0f, 27.0f, 262.0f, 52.0f, 15.0f);
        g.setColour (juce::Colour (0xff0c132a));
        g.setFont (juce::Font (23.0f, juce::Font::bold));
        g.drawFittedText ("TOVI SOFTWARE", 145, 33, 246, 38, juce::Justification::centred, 1);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (28.0f, juce::Font::bold));
        g.drawText ("LTC GENERATOR", 433, 32, 446, 41, juce::Justification::centredLeft);
        return header;
    }

    // Turns each source pixel into a block of factor x factor equal pixels.
    juce::Image enlarged (const juce::Image& source, int factor)
    {
        juce::Image big (juce::Image::ARGB, source.getWidth() * factor, source.getHeight() * factor, true,
                         juce::SoftwareImageType());
        juce::Graphics g (big);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (source, juce::AffineTransform::scale ((float) factor));
        return big;
    }

    /** Each icon as it is, on a dark and on a light desktop, and enlarged to 256
        pixels without smoothing so that every pixel shows.
    */
    juce::Image iconSheet()
    {
        // The 256 pixel enlargement plus a margin of 8 on both sides.
        const int column = 272;
        const int rowHeight = 64;
        juce::Image sheet (juce::Image::ARGB, column * (int) ToviMark::appIconSizes.size(), 2 * rowHeight + 272,
                           true, juce::SoftwareImageType());
        juce::Graphics g (sheet);
        g.setColour (juce::Colour (0xff20242c));
        g.fillRect (0, 0, sheet.getWidth(), rowHeight);
        g.fillRect (0, 2 * rowHeight, sheet.getWidth(), 272);
        g.setColour (juce::Colour (0xffe9edf2));
        g.fillRect (0, rowHeight, sheet.getWidth(), rowHeight);

        int x = 8;

        for (auto size : ToviMark::appIconSizes)
        {
            const auto icon = ToviMark::renderAppIcon (size);

            // Larger icons would overrun the 64 pixel strips, so they appear only in the enlarged
            // row.
            if (size < rowHeight)
            {
                g.drawImageAt (icon, x, 8);
                g.drawImageAt (icon, x, rowHeight + 8);
            }

            // The division drops the remainder to keep whole pixel blocks: 16 gives 16 x 16 = 256,
            // but 48 gives 5 x 48 = 240. Sizes above 256 would give a factor of 0.
            g.drawImageAt (enlarged (icon, 256 / size), x, 2 * rowHeight + 8);
            x += column;
        }

        return sheet;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream appends to an existing file, so without this the new picture would land
        // behind the old bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace

namespace ArtworkPreview
{
    bool writePreviews (const juce::File& folder)
    {
        if (! folder.createDirectory())
            return false;

        const auto logo = ToviMark::renderLogo();
        const auto idle = renderHeader (logo, false);
        const auto running = renderHeader (logo, true);
        // Encloses the logo's box, which ends at x = 143 and y = 135, with some of the glow around
        // it.
        const auto zoomArea = juce::Rectangle<int> (0, 0, 152, 140);

        return writePng (idle, folder.getChildFile ("header-idle.png"))
            && writePng (running, folder.getChildFile ("header-running.png"))
            && writePng (enlarged (idle.getClippedImage (zoomArea), 4), folder.getChildFile ("logo-idle-x4.png"))
            && writePng (enlarged (running.getClippedImage (zoomArea), 4), folder.getChildFile ("logo-running-x4.png"))
            && writePng (iconSheet(), folder.getChildFile ("icons.png"))
            && std::all_of (ToviMark::appIconSizes.begin(), ToviMark::appIconSizes.end(),
                            [&folder] (int size)
                            {
                                return writePng (enlarged (ToviMark::renderAppIcon (size), 512 / size),
                                                 folder.getChildFile ("icon_" + juce::String (size) + "-enlarged.png"));
                            });
    }
} // namespace ArtworkPreview
