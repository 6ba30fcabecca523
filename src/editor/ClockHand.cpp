#include "ClockHand.h"

#include <cmath>

void drawClockHand (juce::Graphics& g,
                    double centreX,
                    double centreY,
                    double fractionOfTurn,
                    double length,
                    juce::Colour colour,
                    float thickness)
{
    g.setColour (colour);

    const auto angle = fractionOfTurn * juce::MathConstants<double>::twoPi - juce::MathConstants<double>::halfPi;
    g.drawLine ((float) centreX,
                (float) centreY,
                (float) (centreX + length * std::cos (angle)),
                (float) (centreY + length * std::sin (angle)),
                thickness);
}
