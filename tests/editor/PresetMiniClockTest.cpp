/*
 * Checks the preset tile by painting it at a fixed size and probing single pixels and text, and by
 * sending it mouse events. The probes are derived from the dial's centre: a hand's expected
 * position is a fraction of a full turn, which alongHand() converts to a point, and handAlong()
 * and faceAlong() walk outwards from there. Slot times are frame numbers counted at 25 fps, with a
 * negative number for an empty slot. The last tests record the tile's callbacks in a ClickLog to
 * tell selecting from saving.
 */
#include "EditorTestSupport.h"

#include "support/CaseName.h"

#include <cmath>

using namespace editortest;

namespace
{
    constexpr int tileWidth = 107;
    constexpr int tileHeight = 135;
    // The dial's centre is (53.5, 48), so it lies in the middle of pixel column 53.
    constexpr double dialX = tileWidth * 0.5;
    constexpr double dialY = 48.0;

    const juce::Colour hourColour (0xffff9430);
    const juce::Colour minuteColour (0xff53ddef);
    const juce::Colour faceColour (0xff0e1a34);

    // A tile at the size all the coordinates here assume, inactive and empty unless told
    // otherwise.
    struct Tile
    {
        explicit Tile (int presetNumber, int slot = -1, bool active = false)
            : tile (presetNumber)
        {
            tile.slotFrameNumber = slot;
            tile.isActive = active;
            tile.setSize (tileWidth, tileHeight);
        }

        juce::Image picture() { return snapshot (tile); }

        PresetMiniClock tile;
    };

    // Turns run clockwise from 12 o'clock. Angle 0 of cos and sin points to 3 o'clock, hence the
    // quarter turn taken off, and y grows downwards, which makes rising angles go clockwise. A
    // fraction of 0.25 at radius 10 gives (63.5, 48), and 0 gives (53.5, 38).
    juce::Point<double> alongHand (double fractionOfTurn, double radius)
    {
        const auto angle = fractionOfTurn * juce::MathConstants<double>::twoPi - juce::MathConstants<double>::halfPi;
        return { dialX + radius * std::cos (angle), dialY + radius * std::sin (angle) };
    }

    /** The hand's colour shows all along the given radii at that angle. */
    testing::AssertionResult handAlong (const juce::Image& image, double fraction, double fromRadius, double toRadius, juce::Colour colour)
    {
        // Both end radii are tested, in steps of one pixel, and the first miss is the one
        // reported.
        for (auto r = fromRadius; r <= toRadius; r += 1.0)
            if (!colourNear (image, alongHand (fraction, r), colour, 24))
                return testing::AssertionFailure() << "no hand at turn " << fraction << ", radius " << r;

        return testing::AssertionSuccess();
    }

    /** No hand reaches the given radii at that angle: the face shows there. */
    testing::AssertionResult faceAlong (const juce::Image& image, double fraction, double fromRadius, double toRadius)
    {
        for (auto r = fromRadius; r <= toRadius; r += 1.0)
        {
            const auto p = alongHand (fraction, r);
            // Truncating picks the pixel that contains the point: (53.5, 38) reads pixel (53, 38).
            const auto actual = image.getPixelAt ((int) p.x, (int) p.y);

            if (colourDistance (actual, faceColour) > 8)
                return testing::AssertionFailure()
                       << "not the face at turn " << fraction << ", radius " << r << ": " << actual.toDisplayString (true);
        }

        return testing::AssertionSuccess();
    }

    const juce::Colour inactiveFill (0xff192848);

    // Fits inactive tiles only, since the probe's background is the inactive fill; the same holds
    // for numberText().
    TextProbe timeText (const juce::String& text, juce::Colour colour, bool bold)
    {
        return { text,
                 bold ? juce::Font (12.0f, juce::Font::bold) : juce::Font (12.0f),
                 { 4, 78, tileWidth - 8, 19 },
                 juce::Justification::centred,
                 bold,
                 colour,
                 inactiveFill };
    }

    TextProbe numberText (int presetNumber)
    {
        return { "P" + juce::String (presetNumber),
                 juce::Font (12.0f, juce::Font::bold),
                 { 5, 3, tileWidth - 10, 18 },
                 juce::Justification::centred,
                 false,
                 juce::Colours::white,
                 inactiveFill };
    }

    //==============================================================================
    TEST (PresetMiniClock, StartsEmptyAndInactiveWithItsSaveButton)
    {
        Tile t (3);
        EXPECT_EQ (t.tile.presetNumber, 3);
        EXPECT_EQ (t.tile.slotFrameNumber, -1);
        EXPECT_FALSE (t.tile.isActive);
        EXPECT_EQ (t.tile.saveButton.getButtonText(), "SAVE");
        EXPECT_EQ (t.tile.saveButton.getParentComponent(), &t.tile);
        EXPECT_TRUE (t.tile.saveButton.isVisible());
        // The width comes to 91, leaving 8 px on either side of the 107 px tile.
        EXPECT_EQ (t.tile.saveButton.getBounds(), juce::Rectangle<int> (8, 104, tileWidth - 16, 24));

        const auto picture = t.picture();
        EXPECT_TRUE (pixelIs (picture, 12, 110, juce::Colour (0xff3f669c), 12)) << "SAVE button face";
        EXPECT_TRUE (showsText (picture, numberText (3)));
        EXPECT_TRUE (showsText (picture, timeText ("EMPTY", juce::Colour (0xff879eb4), false)));
    }

    //==============================================================================
    struct FrameCase
    {
        std::string name;
        bool active;
        juce::Colour fill, outline;
        int outlineAlphaAtEdge; // the outline is centred on x = 1: 1 px reaches half of column 0, 2.5 px all of it
    };

    struct TileFrame : testing::TestWithParam<FrameCase>
    {
    };

    TEST_P (TileFrame, FillAndOutlineFollowTheActiveMark)
    {
        const auto& c = GetParam();
        // Frame 90000 is 01:00:00:00 at 25 fps, so the slot is a filled one.
        Tile t (5, 90000, c.active);
        const auto picture = t.picture();

        // Columns 12 and 100 lie to the left and right of the dial, where the tile's own fill
        // shows.
        EXPECT_TRUE (pixelIs (picture, 12, 60, c.fill));
        EXPECT_TRUE (pixelIs (picture, tileWidth - 7, 60, c.fill));

        const auto edge = picture.getPixelAt (0, 67);
        // Colour and alpha are checked apart: a pixel the outline half covers keeps the outline's
        // colour, and only its alpha drops.
        EXPECT_LE (colourDistance (edge, c.outline), 3) << edge.toDisplayString (true);
        EXPECT_NEAR (edge.getAlpha(), c.outlineAlphaAtEdge, 8);
    }

    INSTANTIATE_TEST_SUITE_P (PresetMiniClock, TileFrame,
                              testing::Values (FrameCase{ "Inactive", false, juce::Colour (0xff192848), juce::Colour (0xff466a8d), 128 },
                                               FrameCase{ "Active", true, juce::Colour (0xff385d88), juce::Colour (0xffffbe3e), 255 }),
                              CaseName());

    //==============================================================================
    TEST (PresetMiniClock, LabelShowsTheNumberWithoutLeadingZeros)
    {
        // Covers one, two and three digits.
        for (int n : { 1, 11, 127, 128 })
        {
            Tile t (n);
            EXPECT_TRUE (showsText (t.picture(), numberText (n)));
        }
    }

    TEST (PresetMiniClock, EmptySlotHasTicksButNoHands)
    {
        // -7 is there besides -1 so that a tile testing for exactly -1 would fail.
        for (int slot : { -1, -7 })
        {
            Tile t (1, slot);
            const auto picture = t.picture();
            EXPECT_TRUE (showsText (picture, timeText ("EMPTY", juce::Colour (0xff879eb4), false)));

            // Steps of 7.5 degrees, every fourth of them on an hour mark. Should rounding leave
            // the sum just under 1 after 48 steps, the extra pass merely looks at 12 o'clock
            // again.
            for (double fraction = 0.0; fraction < 1.0; fraction += 1.0 / 48.0)
                EXPECT_TRUE (faceAlong (picture, fraction, 4.0, 15.0)) << slot;

            // Rows 24 and 28 lie about 24 and 20 px above the centre, beyond the radii scanned
            // above.
            EXPECT_TRUE (pixelIs (picture, (int) dialX, 23 + 1, juce::Colour (0xffffba4a))) << "ring";
            EXPECT_TRUE (pixelIs (picture, (int) dialX, 28, juce::Colour (0xff8bafcd))) << "tick at 12";
        }
    }

    //==============================================================================
    struct HandCase
    {
        // hourTurn is a fraction of the twelve-hour dial and minuteTurn a fraction of an hour,
        // both clockwise from 12.
        std::string name;
        int frameNumber;
        const char* text;
        double hourTurn, minuteTurn;
    };

    struct TileHands : testing::TestWithParam<HandCase>
    {
    };

    TEST_P (TileHands, PointAtTheSlotTimeAndTheTextShowsIt)
    {
        const auto& c = GetParam();
        Tile t (2, c.frameNumber);
        const auto picture = t.picture();

        EXPECT_TRUE (showsText (picture, timeText (c.text, juce::Colour (0xffffd657), true)));

        // The minute hand lies on top and reaches beyond the hour hand.
        EXPECT_TRUE (handAlong (picture, c.minuteTurn, 3.0, 16.0, minuteColour));

        // The upper limit covers hands on either side of 12: turns 0.98 and 0.01 differ by 0.97
        // but are only 0.03 apart. Midnight and LastFrameOfDay (0.9986 and 0.9997) go to the other
        // branch, HalfPastOnePm (0.125 and 0.5) takes this one.
        if (std::abs (c.hourTurn - c.minuteTurn) > 0.05 && std::abs (c.hourTurn - c.minuteTurn) < 0.95)
        {
            EXPECT_TRUE (handAlong (picture, c.hourTurn, 4.0, 10.0, hourColour));
        }
        else
        {
            // Under the thinner minute hand the hour hand shows at both sides.
            for (double r = 4.0; r <= 9.0; r += 1.0)
            {
                // A step in x goes across the hand because the overlapping cases point at 12 or
                // just short of it; a case overlapping near 3 o'clock would need a step in y.
                const auto side = alongHand (c.hourTurn, r) + juce::Point<double> (1.3, 0.0);
                // Red tells the hands apart: the hour hand has 0xff, the minute hand 0x53 and the
                // face 0x0e, so neither of the latter can pass 0x90.
                EXPECT_GT (picture.getPixelAt ((int) side.x, (int) side.y).getRed(), 0x90) << "hour hand at radius " << r;
            }
        }

        // Away from both hands only the face shows.
        for (double fraction = 0.0; fraction < 1.0; fraction += 1.0 / 24.0)
        {
            // The remainder gives the shorter way round the dial: from 0 to 0.9986 it is 0.0014,
            // not 0.9986.
            const auto distanceTo = [fraction] (double turn) { return std::abs (std::remainder (fraction - turn, 1.0)); };

            // 0.09 of a turn is about 32 degrees, which at the innermost radius of 6 keeps the
            // probe some 3.4 px from a hand's centre line.
            if (distanceTo (c.hourTurn) > 0.09 && distanceTo (c.minuteTurn) > 0.09)
            {
                EXPECT_TRUE (faceAlong (picture, fraction, 6.0, 15.0));
            }
        }
    }

    // 13:30 puts the hour hand at 1.5 of 12 hours. The last frame of the day is 24 * 3600 * 25 - 1
    // = 2159999; its 59 seconds count towards the minute hand's turn, while the hour hand's
    // expected turn uses whole minutes.
    INSTANTIATE_TEST_SUITE_P (PresetMiniClock, TileHands,
                              testing::Values (HandCase{ "Midnight", 0, "00:00:00:00", 0.0, 0.0 },
                                               HandCase{ "HalfPastOnePm", (13 * 3600 + 30 * 60) * 25, "13:30:00:00", 1.5 / 12.0, 0.5 },
                                               HandCase{ "LastFrameOfDay", 2159999, "23:59:59:24", (11.0 + 59.0 / 60.0) / 12.0,
                                                         (59.0 + 59.0 / 60.0) / 60.0 }),
                              CaseName());

    TEST (PresetMiniClock, FramesMoveNoHand)
    {
        Tile lastFrame (2, 2159999);
        // 24 frames earlier is 23:59:59:00, the start of the same second.
        Tile firstFrame (2, 2159999 - 24);
        const auto a = lastFrame.picture();
        const auto b = firstFrame.picture();

        // Rows 23 to 72 hold the dial. The time text starts at row 78 and is left out, because its
        // frame digits do differ.
        for (int y = 23; y < 73; ++y)
            for (int x = 0; x < tileWidth; ++x)
                ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
    }

    //==============================================================================
    struct ClickLog
    {
        std::vector<int> selected, saved;

        // The callbacks keep a pointer to this log, so it must neither move nor go away while the
        // tile can still call them.
        void connect (PresetMiniClock& tile)
        {
            tile.onSelect = [this] (int n) { selected.push_back (n); };
            tile.onSave = [this] (int n) { saved.push_back (n); };
        }
    };

    TEST (PresetMiniClock, AnyReleaseSelectsWhereverItEnds)
    {
        Tile t (3);
        ClickLog log;
        log.connect (t.tile);
        // Through the base class the mouse methods are public, whatever access the tile gives its
        // overrides.
        auto& tile = static_cast<juce::Component&> (t.tile);

        const struct
        {
            juce::ModifierKeys modifiers;
            juce::Point<float> release;
        } releases[] = {
            { juce::ModifierKeys::leftButtonModifier, { 50, 40 } },
            { juce::ModifierKeys::rightButtonModifier, { 50, 40 } },
            { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, { 20, 90 } },
            { juce::ModifierKeys::leftButtonModifier, { 400, -300 } }, // pressed on the tile, released far outside
        };

        for (const auto& r : releases)
        {
            tile.mouseDown (mouseEventAt (t.tile, { 50, 40 }, r.modifiers));
            tile.mouseUp (mouseEventAt (t.tile, r.release, r.modifiers));
        }

        // Four presses with four releases give four entries, so a tile that selected on the press
        // as well would fail here.
        EXPECT_EQ (log.selected, (std::vector<int>{ 3, 3, 3, 3 }));
        EXPECT_TRUE (log.saved.empty());

        // With no callback set, a release must pass quietly and leave the log at four entries.
        t.tile.onSelect = nullptr;
        tile.mouseUp (mouseEventAt (t.tile, { 50, 40 }));
        EXPECT_EQ (log.selected.size(), 4u);
    }

    TEST (PresetMiniClock, SaveReportsTheNumberShownAtTheClick)
    {
        Tile t (3);
        ClickLog log;
        log.connect (t.tile);

        click (t.tile.saveButton);
        // Changing the number between two clicks shows that the button reads it at the click; a
        // number captured when the tile was made would log 3 twice.
        t.tile.presetNumber = 11;
        click (t.tile.saveButton);

        EXPECT_EQ (log.saved, (std::vector<int>{ 3, 11 }));
        // A click on the button must not count as a selection of the tile around it.
        EXPECT_TRUE (log.selected.empty());

        t.tile.onSave = nullptr;
        click (t.tile.saveButton);
        EXPECT_EQ (log.saved.size(), 2u);
    }
} // namespace
