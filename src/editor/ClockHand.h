#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws one hand of an analog clock as a straight line from the centre.

    fractionOfTurn 0 points at 12 o'clock and the hand turns clockwise as it
    grows (screen y points down); 0.25 is 3 o'clock. The angle is worked out in
    double precision so that hands far into the day land where they should.
*/
void drawClockHand (juce::Graphics& g, double centreX, double centreY, double fractionOfTurn, double length,
                    juce::Colour colour, float thickness);

/** Every pixel that drawClockHand() with these figures may touch. */
juce::Rectangle<int> clockHandArea (double centreX, double centreY, double fractionOfTurn, double length,
                                    float thickness);

/** Every pixel that drawClockHand() may touch for either of two positions of a
    hand, as a few boxes along it instead of one box round it: a hand that
    leans holds a fraction of its bounding box. The hand is cut into pieces of
    about the given length from the centre out; each box takes in that piece
    of the hand at both positions.
*/
juce::RectangleList<int> clockHandAreas (double centreX, double centreY, double fromFraction, double toFraction,
                                         double length, float thickness, double pieceLength);
