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

juce::RectangleList<int> clockHandAreas (double centreX, double centreY, double fromFraction, double toFraction,
                                         double length, float thickness, double pieceLength)
{
    const auto from = handLine (centreX, centreY, fromFraction, length);
    const auto to = handLine (centreX, centreY, toFraction, length);
    const auto pieces = juce::jmax (1, (int) std::ceil (length / pieceLength));
    juce::RectangleList<int> areas;

    for (int k = 0; k < pieces; ++k)
    {
        // The ends of the pieces as fractions of the hand; the last ends where the hand does.
        const auto start = (float) k / (float) pieces;
        const auto end = k + 1 == pieces ? 1.0f : (float) (k + 1) / (float) pieces;
        // As in clockHandArea(): half the thickness to either side, and the rim.
        // Widened before they are joined: a union leaves out a box of no width,
        // as a hand that points straight up has.
        const auto around = [&] (const juce::Line<float>& hand)
        {
            return juce::Rectangle<float> (hand.getPointAlongLineProportionally (start),
                                           hand.getPointAlongLineProportionally (end))
                .expanded (thickness * 0.5f + 1.0f);
        };

        areas.add (around (from).getUnion (around (to)).getSmallestIntegerContainer());
    }

    return areas;
}
