#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

/** A line on a terminal that shows how far a long render has come.

    It stays away until a second has passed, so quick renders print nothing,
    then rewrites itself in place a few times a second. Time and output are
    passed in so that tests can drive it.
*/
class ProgressLine
{
public:
    using Clock = std::function<double()>; // seconds, from any fixed origin
    using Printer = std::function<void (const juce::String&)>;
    using Formatter = std::function<juce::String (int64_t amount)>;

    /** A render's line: "rendering" so many 25 fps frames of the total. */
    ProgressLine (int64_t totalFrames, Clock clock, Printer printer);

    /** A line that says what is going on ("checking") and shows an amount done
        of the total, each written by formatAmount.
    */
    ProgressLine (juce::String activity, int64_t total, Formatter formatAmount, Clock clock, Printer printer);

    /** Writes a number of frames as a length, hours passing 23 if need be. */
    static juce::String formatFrames (int64_t frames, int32_t framesPerSecond);

    /** Reports how much of the total is done. */
    void update (int64_t framesDone);

    /** Ends a shown line at 100 %. */
    void finish();

    /** Ends a shown line where it stands, so that a message can follow. */
    void abandon();

    static constexpr double delayBeforeShowing = 1.0;
    static constexpr double interval = 0.25;

private:
    void show (int64_t framesDone);

    juce::String activity;
    int64_t totalFrames;
    Formatter format;
    Clock clock;
    Printer printer;
    double startTime;
    double lastShown = -1.0;
    bool shown = false;
};
