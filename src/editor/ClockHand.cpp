#include "ClockHand.h"

#include <cmath>

namespace
{
    juce::Line<float> handLine (double centreX, double centreY, double fractionOfTurn, double length)
    {
        const auto angle = fractionOfTurn * juce::MathConstants<double>::twoPi - juce::MathConstants<double>::halfPi;
        return {(float)centreX, (float)centreY, (float)(centreX + length * std::cos (angle)),
                (float)(centreY + length * std::sin (angle))};
    }
} // namespace

void drawClockHand (juce::Graphics& g, double centreX, double centreY, double fractionOfTurn, double length,
                    juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.drawLine (handLine (centreX, centreY, fractionOfTurn, length), thickness);
}

juce::Rectangle<int> clockHandArea (double centreX, double centreY, double fractionOfTurn, double length,
                                    float thickness)
{
    // The line is stroked half its thickness to either side, with square ends
    // that stop at its end points; a pixel more takes in the anti-aliased rim.
    const auto line = handLine (centreX, centreY, fractionOfTurn, length);
    return juce::Rectangle<float> (line.getStart(), line.getEnd())
        .expanded (thickness * 0.5f + 1.0f)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> movedClockHandArea (double centreX, double centreY, double fromFraction, double toFraction,
                                         double length, float thickness)
{
    // Joined as boxes of some size: a union leaves out a box of no width, as
    // the line of a hand that points straight up has.
    return clockHandArea (centreX, centreY, fromFraction, length, thickness)
        .getUnion (clockHandArea (centreX, centreY, toFraction, length, thickness));
}
