/*
 * Draws the generator window's surface as separate steps in fixed window coordinates, and works
 * out which areas those steps touch. drawSurface() runs the steps in painting order, while cached
 * layers and partial redraws call the same steps singly. The area functions and the drawing
 * functions read the same boxes and the same hand table, which keeps a repaint area in line with
 * the ink it must cover. Two small static caches hold the last digit layouts and the last answer
 * about changed digits, so the calls that use them belong on one thread.
 */
#include "SurfaceDrawing.h"

#include "ClockHand.h"
#include "engine/TimecodeCounting.h"

#include <optional>
#include <vector>

namespace SurfaceDrawing
{
    namespace
    {
        constexpr double clockCentreX = 218.0;
        constexpr double clockCentreY = 265.0;
        constexpr int numStars = 70;

        // Text stays inside its box; the margin takes in the anti-aliased rim of
        // glyphs that touch it.
        constexpr int textMargin = 2;

        const juce::Rectangle<float> glowEllipse{-5.0f, -5.0f, 164.0f, 153.0f};
        const juce::Rectangle<int> logoBox{8, 0, 135, 135};
        const juce::Rectangle<int> hostLineBox{430, 114, 290, 25};
        const juce::Rectangle<int> rateHintBox{419, 141, 466, 18};
        const juce::Rectangle<int> timeDisplayBox{430, 167, 424, 78};
        const juce::Rectangle<int> runStatusBox{625, 278, 221, 30};
        // Below the digits and inside the display panel, clear of the digits' area.
        const juce::Rectangle<int> timelineLineBox{430, 249, 424, 15};
        const juce::Rectangle<int> activePresetBox{236, 474, 308, 24};
        const juce::Rectangle<int> frameRateHintBox{400, 451, 488, 25};

        // One hand of the big clock. drawHands(), handsArea() and movedHandAreas() all read the
        // same table of these, so a new length or thickness reaches the drawing and the repaint
        // areas together.
        struct BigHand
        {
            double (*fractionOfTurn) (const Timecode&, double framesPerSecond);
            double length;
            juce::uint32 colour;
            float thickness;
        };

        // Frames move only the second hand, and seconds only it and the minute hand.
        const BigHand bigHands[] = {
            {[] (const Timecode& t, double) { return ((t.hours % 12) + t.minutes / 60.0) / 12.0; }, 74.0, 0xffff9828,
             9.0f},
            {[] (const Timecode& t, double) { return (t.minutes + t.seconds / 60.0) / 60.0; }, 110.0, 0xff53ddef, 6.0f},
            {[] (const Timecode& t, double fps) { return (t.seconds + t.frames / fps) / 60.0; }, 128.0, 0xffff497f,
             3.0f},
        };

        /** The frame numbers of one second, which the second hand divides it into. */
        double labelsPerSecond (const TimecodeFormat& format) { return (double)framesPerSecondCount (format.rate); }

        juce::Font boldFont (float height) { return {height, juce::Font::bold}; }

        juce::Font timeDisplayFont() { return boldFont (49.0f); }

        struct PlacedCharacter
        {
            juce::juce_wchar character;
            juce::Rectangle<float> box;

            // Compares the floats exactly: the same text laid out again gives the same boxes, and
            // a character that shifted even slightly has to count as changed.
            bool operator== (const PlacedCharacter& other) const noexcept
            {
                return character == other.character && box == other.box;
            }
        };

        /** The display's text laid out as Graphics::drawFittedText() lays it
            out, and each of its characters there.
        */
        struct LaidText
        {
            juce::String text;
            juce::GlyphArrangement glyphs;
            std::vector<PlacedCharacter> characters;
        };

        /** The layout of the text: valid until the next call. */
        const LaidText& layOutTimeDisplayText (const juce::String& text)
        {
            // A new frame is compared with the one shown before, then drawn:
            // the last two laid out are kept (the message thread's own).
            static LaidText recent[2];
            // The slots are filled in turn. With A in slot 0 and B in slot 1, the step from B to C
            // finds B and lays C out over A, so each new frame costs one layout.
            static int nextSlot = 0;

            // An entry without characters is not taken as a hit, so a slot that was never filled,
            // whose text is empty, does not pass for a finished layout.
            for (const auto& laid : recent)
                if (laid.text == text && !laid.characters.empty())
                    return laid;

            auto& laid = recent[nextSlot];
            nextSlot = 1 - nextSlot;
            laid.text = text;
            // addFittedText() appends to the arrangement, so the glyphs of the slot's former text
            // must go first.
            laid.glyphs.clear();
            laid.characters.clear();

            const auto area = timeDisplayBox.toFloat();
            laid.glyphs.addFittedText (timeDisplayFont(), text, area.getX(), area.getY(), area.getWidth(),
                                       area.getHeight(), juce::Justification::centred, 1, 0.0f);

            for (int i = 0; i < laid.glyphs.getNumGlyphs(); ++i)
                laid.characters.push_back (
                    {laid.glyphs.getGlyph (i).getCharacter(), laid.glyphs.getGlyph (i).getBounds()});

            return laid;
        }

        std::vector<PlacedCharacter> placeTimeDisplayText (const juce::String& text)
        {
            // Returns a copy, because placedTextDifference() holds two results at once and the
            // second layout may reuse the slot of the first.
            return layOutTimeDisplayText (text).characters;
        }

        juce::Colour starColour (int i)
        {
            // The alpha goes in the top byte and cycles through 70, 120 and 170 for i % 3 = 0, 1
            // and 2.
            return juce::Colour (((juce::uint32) (70 + 50 * (i % 3)) << 24) | 0x85c5f6u);
        }

        juce::String hostRateText (double hostSampleRate)
        {
            // Not printf: a host may have set a C locale whose decimal point is a comma.
            return "HOST " + juce::String (hostSampleRate / 1000.0, 1) + " kHz";
        }
    } // namespace

    void drawBackground (juce::Graphics& g, int width, int height)
    {
        g.fillAll (juce::Colour (0xff0c132a));

        // The stars depend on the size only, so they hold still between repaints.
        width = juce::jmax (1, width);
        // Both sizes are kept at 1 or more because the star positions are remainders of them, and
        // an integer remainder by zero is undefined.
        height = juce::jmax (1, height);

        for (int i = 0; i < numStars; ++i)
        {
            const auto size = (float)(i % 3 + 1);
            g.setColour (starColour (i));
            // A new window size moves stars: star 10 has 33 + 89 * 10 = 923, which lands at y =
            // 423 in a window 500 high and at y = 253 in one 670 high. Any cached background
            // therefore has to be drawn again when the size changes.
            g.fillEllipse ((float)((19 + 127 * i) % width), (float)((33 + 89 * i) % height), size, size);
        }
    }

    void drawGlowAndLogo (juce::Graphics& g, bool generating, const juce::Image& logo)
    {
        // The logo is drawn at the opacity of the fill before it: full over the
        // glow, and while idle that of the last star, which leaves it faint.
        if (generating)
        {
            // A radial gradient: it fades to transparent at a radius of 158 - 76 = 82, close to
            // the edge of the ellipse, so the glow shows no hard rim.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x9bff2e2c), 76.0f, 66.0f, juce::Colour (0x00ff1922),
                                                     158.0f, 66.0f, true));
            g.fillEllipse (glowEllipse);
        }
        else
        {
            // Star 69 has 69 % 3 = 0 and so alpha 70, which draws the idle logo at 70 / 255, about
            // 27 % opacity. A different numStars can change how faint the logo is.
            g.setColour (starColour (numStars - 1));
        }

        if (logo.isValid())
            g.drawImageWithin (logo, logoBox.getX(), logoBox.getY(), logoBox.getWidth(), logoBox.getHeight(),
                               juce::RectanglePlacement::centred);
    }

    void drawHeader (juce::Graphics& g)
    {
        // The badge begins at x = 138, inside the glow's area, which reaches to 159, so it has to
        // be drawn after the glow.
        g.setColour (juce::Colour (0xffff9426));
        g.fillRoundedRectangle (138.0f, 27.0f, 262.0f, 52.0f, 15.0f);

        g.setColour (juce::Colour (0xff0c132a));
        g.setFont (boldFont (23.0f));
        g.drawFittedText ("TOVI SOFTWARE", 145, 33, 246, 38, juce::Justification::centred, 1);

        g.setColour (juce::Colour (0xffffffff));
        g.setFont (boldFont (28.0f));
        g.drawText ("LTC GENERATOR", 433, 32, 446, 41, juce::Justification::centredLeft, true);
    }

    void drawRateLines (juce::Graphics& g, const SurfaceState& state)
    {
        // A missing device takes precedence over the rate and the mismatch: both lines are
        // replaced and the function returns.
        if (state.awaitedAudioDevice.isNotEmpty())
        {
            // The last rate would be a stale promise: nothing is sent now.
            g.setColour (juce::Colour (0xffff675f));
            g.setFont (boldFont (15.0f));
            g.drawFittedText ("NO AUDIO DEVICE", hostLineBox, juce::Justification::centredLeft, 1);
            g.setColour (juce::Colour (0xffff766d));
            g.setFont (juce::Font (12.0f));
            g.drawFittedText ("WAITING FOR " + state.awaitedAudioDevice + " TO COME BACK", rateHintBox,
                              juce::Justification::centredLeft, 1);
            return;
        }

        g.setColour (juce::Colour (state.rateMismatch ? 0xffff675f : 0xff6edef1));
        g.setFont (boldFont (15.0f));
        g.drawFittedText (hostRateText (state.hostSampleRate), hostLineBox, juce::Justification::centredLeft, 1);

        // The second line appears on a mismatch, and in the standalone application even without
        // one. There the text stays the same and only its colour tells a mismatch; in a host with
        // matching rates the line stays empty.
        if (state.rateMismatch || state.standalone)
        {
            g.setColour (juce::Colour (state.rateMismatch ? 0xffff766d : 0xff85bdd5));
            g.setFont (juce::Font (12.0f));
            g.drawFittedText (state.standalone ? "REAL 44.1 / 48 kHz: Options > Audio/MIDI Settings"
                                               : "RATE MISMATCH: change Ableton Audio settings",
                              rateHintBox, juce::Justification::centredLeft, 1);
        }
    }

    void drawDialFace (juce::Graphics& g)
    {
        // Three discs around the same centre, each covering the middle of the one before: the
        // radii 164, 155 and 144 leave two rings and the face. The first gives 54 + 164 = 218 and
        // 101 + 164 = 265, the clock's centre, so moving the centre constants means moving these
        // boxes too.
        g.setColour (juce::Colour (0xff2d4670));
        g.fillEllipse (54.0f, 101.0f, 328.0f, 328.0f);
        g.setColour (juce::Colour (0xffffbc4f));
        g.fillEllipse (63.0f, 110.0f, 310.0f, 310.0f);
        g.setColour (juce::Colour (0xff121f3a));
        g.fillEllipse (74.0f, 121.0f, 288.0f, 288.0f);

        for (int k = 0; k < 60; ++k)
        {
            const bool major = k % 5 == 0;
            // Every fifth mark is an hour mark and starts further in. All end at 140, inside the
            // face's radius of 144; k = 15 runs from x = 218 + 122 = 340 to x = 358 at y = 265.
            const auto inner = major ? 122.0 : 130.0;
            const auto angle = k * juce::MathConstants<double>::twoPi / 60.0 - juce::MathConstants<double>::halfPi;
            const auto c = std::cos (angle);
            const auto s = std::sin (angle);

            g.setColour (juce::Colour (major ? 0xffffffff : 0xff5380a8));
            g.drawLine ((float)(clockCentreX + inner * c), (float)(clockCentreY + inner * s),
                        (float)(clockCentreX + 140.0 * c), (float)(clockCentreY + 140.0 * s), major ? 3.0f : 1.0f);
        }
    }

    void drawHands (juce::Graphics& g, const Timecode& time, const TimecodeFormat& format)
    {
        // Drawn in table order, so the thin second hand lies over the minute hand, and that over
        // the hour hand.
        for (const auto& hand : bigHands)
            drawClockHand (g, clockCentreX, clockCentreY, hand.fractionOfTurn (time, labelsPerSecond (format)),
                           hand.length, juce::Colour (hand.colour), hand.thickness);
    }

    void drawHub (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xffffffff));
        // Centred on the clock: 210 + 8 = 218 and 257 + 8 = 265. handsArea() counts on this radius
        // of 8.
        g.fillEllipse (210.0f, 257.0f, 16.0f, 16.0f);
    }

    void drawDisplayPanel (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xff131e3a));
        g.fillRoundedRectangle (420.0f, 154.0f, 445.0f, 113.0f, 16.0f);
    }

    void drawTimeDisplay (juce::Graphics& g, const Timecode& time, const TimecodeFormat& format)
    {
        // What drawFittedText() draws, from the layout kept for the frame.
        g.setColour (juce::Colour (0xffffcf39));
        g.setFont (timeDisplayFont());

        // Skips formatting and layout when the repaint does not touch the digits, as when only
        // another part is drawn.
        if (g.clipRegionIntersects (timeDisplayBox))
            layOutTimeDisplayText (formatTimecode (time, format)).glyphs.draw (g);
    }

    void drawRunStatus (juce::Graphics& g, bool generating)
    {
        g.setColour (juce::Colour (generating ? 0xff45eca8 : 0xffa8bcd3));
        g.setFont (boldFont (18.0f));
        g.drawText (generating ? "LTC RUNNING" : "READY", runStatusBox, juce::Justification::centredRight, true);
    }

    void drawTimelineLine (juce::Graphics& g, const SurfaceState& state)
    {
        // Outside Timeline mode nothing is drawn, so an earlier line disappears only if the caller
        // has first drawn what lies beneath it.
        if (!state.timeline)
            return;

        g.setColour (juce::Colour (state.noTimelinePosition ? 0xffff766d : 0xff85bdd5));
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (state.noTimelinePosition ? "The host reports no timeline position"
                                                   : "Timeline start = Point IN / preset time",
                          timelineLineBox, juce::Justification::centred, 1);
    }

    void drawHints (juce::Graphics& g, const TimecodeFormat& chosenFormat, bool presetsShown)
    {
        g.setColour (juce::Colour (0xff8ea7c1));
        g.setFont (juce::Font (14.0f));
        g.drawText (frameRangeText (chosenFormat) + "  |  Timecode Preset automation: 0=manual, 1-127=saved",
                    frameRateHintBox, juce::Justification::centred, true);

        // This hint starts at y = 500, just below the window's height without presets, so it needs
        // the taller window.
        if (presetsShown)
        {
            g.setColour (juce::Colour (0xfff3aa41));
            g.setFont (boldFont (18.0f));
            g.drawText ("PRESETS  |  SELECT CLOCK  /  SAVE POINT IN", 12, 500, 860, 25, juce::Justification::centred,
                        true);
        }
    }

    void drawActivePresetLine (juce::Graphics& g, const SurfaceState& state)
    {
        g.setColour (juce::Colour (0xff9be0ef));
        g.setFont (boldFont (15.0f));
        // Preset 0 is manual and shows no time. For a saved preset the target time is written in
        // the chosen format, while the hands and digits use state.format.
        g.drawFittedText (state.preset == 0 ? juce::String ("MANUAL")
                                            : "ACTIVE P" + juce::String (state.preset) + "  " +
                                                  formatTimecode (state.targetTime, state.chosenFormat),
                          activePresetBox, juce::Justification::centredRight, 1);
    }

    void drawSurface (juce::Graphics& g, const SurfaceState& state, int width, int height, bool presetsShown,
                      const juce::Image& logo)
    {
        // The order decides what covers what: the badge goes over the glow, and the display panel,
        // whose top is at 154, over the lower rows of the rate lines' area, which reaches to 161.
        // A step moved here must also move in the layers and parts that draw the same steps, or
        // their pixels would no longer agree with this pass.
        drawBackground (g, width, height);
        drawGlowAndLogo (g, state.generating, logo);
        drawHeader (g);
        drawRateLines (g, state);
        drawDialFace (g);
        drawHands (g, state.shownTime, state.format);
        drawHub (g);
        drawDisplayPanel (g);
        drawTimeDisplay (g, state.shownTime, state.format);
        drawRunStatus (g, state.generating);
        drawTimelineLine (g, state);
        drawHints (g, state.chosenFormat, presetsShown);
        drawActivePresetLine (g, state);
    }

    juce::String frameRateText (const TimecodeFormat& format)
    {
        // Drop-frame is named apart from the other rates, because the rate's name alone would not
        // tell the two ways of counting apart.
        if (format.usesDropFrame())
            return "29.97 DF";

        return frameRateName (format.rate) + " FPS";
    }

    juce::String frameRangeText (const TimecodeFormat& format)
    {
        // Labels start at 0, so the last one is the count less one: a count of 25 gives 00-24.
        return frameRateText (format) + " = FRAMES 00-" +
               juce::String (framesPerSecondCount (format.rate) - 1).paddedLeft ('0', 2);
    }

    //==============================================================================
    juce::Rectangle<int> glowAndLogoArea()
    {
        // The logo is resampled into its box; a pixel more takes in the rim.
        return glowEllipse.getSmallestIntegerContainer().getUnion (logoBox.expanded (1));
    }

    juce::Rectangle<int> handsArea()
    {
        auto reach = 8.0; // the hub's radius

        for (const auto& hand : bigHands)
            reach = juce::jmax (reach, hand.length + hand.thickness * 0.5 + 1.0);

        // The second hand reaches furthest, 128 + 1.5 + 1 = 130.5, so the box runs from 87.5 to
        // 348.5 across and is rounded outwards to 87 and 349. It is a square that holds the hands
        // at any angle.
        return juce::Rectangle<double> (clockCentreX - reach, clockCentreY - reach, 2.0 * reach, 2.0 * reach)
            .getSmallestIntegerContainer();
    }

    juce::Rectangle<int> rateLinesArea() { return hostLineBox.getUnion (rateHintBox).expanded (textMargin); }

    juce::Rectangle<int> timeDisplayArea() { return timeDisplayBox.expanded (textMargin); }

    juce::Rectangle<int> runStatusArea() { return runStatusBox.expanded (textMargin); }

    // With its margin this area begins at y = 249 - 2 = 247, exactly where timeDisplayArea() ends
    // (167 + 78 + 2), so redrawing one does not wipe the other.
    juce::Rectangle<int> timelineLineArea() { return timelineLineBox.expanded (textMargin); }

    juce::Rectangle<int> activePresetLineArea() { return activePresetBox.expanded (textMargin); }

    // Ends at y = 478, while activePresetLineArea() begins at 472, and the two also share columns
    // 398 to 546. Whoever redraws the hints must draw the active-preset line again afterwards.
    juce::Rectangle<int> hintsArea() { return frameRateHintBox.expanded (textMargin); }

    juce::RectangleList<int> movedHandAreas (const Timecode& before, const TimecodeFormat& beforeFormat,
                                             const Timecode& after, const TimecodeFormat& afterFormat)
    {
        juce::RectangleList<int> areas;

        for (const auto& hand : bigHands)
        {
            // Each time is measured with its own format, since the same frame number can mean
            // another angle: frame 12 is half a second at 24 labels per second but 0.4 at 30.
            const auto from = hand.fractionOfTurn (before, labelsPerSecond (beforeFormat));
            const auto to = hand.fractionOfTurn (after, labelsPerSecond (afterFormat));

            // One box for each hand that moved: JUCE's renderer pays for every
            // box of a repaint in every row that the repaint spans.
            if (from != to)
                areas.add (movedClockHandArea (clockCentreX, clockCentreY, from, to, hand.length, hand.thickness));
        }

        return areas;
    }

    namespace
    {
        juce::RectangleList<int> placedTextDifference (const juce::String& beforeText, const juce::String& afterText)
        {
            juce::RectangleList<int> areas;

            const auto whole = timeDisplayArea();
            const auto was = placeTimeDisplayText (beforeText);
            const auto now = placeTimeDisplayText (afterText);

            // Without equal counts the characters cannot be compared pair by pair, so the whole
            // display counts as changed.
            if (was.size() != now.size())
            {
                areas.add (whole);
                return areas;
            }

            // A character that kept its place and its glyph left its pixels as they
            // were. The digits' ink lies inside their advance, so an area from one
            // glyph's edge to the next cuts no ink: a glyph cut at the side of a
            // clip would come out a level different in its edge pixels. One box
            // from the first character that changed to the last.
            juce::Rectangle<float> changed;

            // Joins the old and the new box of each changed character, since the old ink must be
            // cleared as well as the new drawn. An empty rectangle means no change found yet. If
            // only the last digit differs and the rest keep their places, the result is that
            // digit's box alone.
            for (size_t i = 0; i < now.size(); ++i)
                if (!(was[i] == now[i]))
                    changed = changed.isEmpty() ? was[i].box.getUnion (now[i].box)
                                                : changed.getUnion (was[i].box).getUnion (now[i].box);

            // Rounded outwards to whole pixels, then held inside the display's area, which is all
            // that the partial redraw may touch.
            if (!changed.isEmpty())
                areas.add (changed.getSmallestIntegerContainer().getIntersection (whole));

            return areas;
        }
    } // namespace

    juce::RectangleList<int> changedTimeDisplayAreas (const Timecode& before, const TimecodeFormat& beforeFormat,
                                                      const Timecode& after, const TimecodeFormat& afterFormat)
    {
        // The window asks twice for each new frame: what to repaint, then what
        // to draw again in its picture (the message thread's own).
        struct Question
        {
            Timecode before, after;
            TimecodeFormat beforeFormat, afterFormat;

            bool operator== (const Question& other) const noexcept
            {
                return before == other.before && after == other.after && beforeFormat == other.beforeFormat &&
                       afterFormat == other.afterFormat;
            }
        };
        // Stays empty until the first question, so that default-constructed times are not mistaken
        // for one already answered.
        static std::optional<Question> lastQuestion;
        static juce::RectangleList<int> lastAnswer;

        const Question question{before, after, beforeFormat, afterFormat};

        if (lastQuestion && *lastQuestion == question)
            return lastAnswer;

        // Compares the written texts rather than the times: a changed format that leaves the text
        // alike needs no repaint of the digits.
        const auto beforeText = formatTimecode (before, beforeFormat);
        const auto afterText = formatTimecode (after, afterFormat);
        lastAnswer =
            beforeText == afterText ? juce::RectangleList<int>() : placedTextDifference (beforeText, afterText);
        lastQuestion = question;
        return lastAnswer;
    }
} // namespace SurfaceDrawing
