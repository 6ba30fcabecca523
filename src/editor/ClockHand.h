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

/** Every pixel that drawClockHand() may touch for either of two positions of
    a hand: one box round both.
*/
juce::Rectangle<int> movedClockHandArea (double centreX, double centreY, double fromFraction, double toFraction,
                                         double length, float thickness);
