/*
 * Drives ProgressLine with a clock and a printer supplied by the tests, so no real time passes.
 * Each test moves the clock, reports an amount and compares the text collected so far. Clearing
 * that text between steps shows what a single call printed.
 */
#include "cli/ProgressLine.h"

#include <gtest/gtest.h>

namespace
{
    // The line's callbacks keep a pointer to this object, so it must be declared before the line
    // and stay in place.
    struct FakeTerminal
    {
        double now = 100.0;
        juce::String printed;

        ProgressLine makeLine (int64_t totalFrames)
        {
            return ProgressLine (
                totalFrames, [this] { return now; }, [this] (const juce::String& s) { printed += s; });
        }
    };

    TEST (ProgressLine, QuickRenderPrintsNothing)
    {
        FakeTerminal terminal;
        auto line = terminal.makeLine (7500);

        // Sixteen updates of 0.06 seconds add up to 0.96 seconds, too short for the line to
        // appear.
        for (int64_t done = 0; done <= 7500; done += 500)
        {
            terminal.now += 0.06;
            line.update (done);
        }

        line.finish();
        EXPECT_EQ (terminal.printed, "");
    }

    TEST (ProgressLine, LongRenderRewritesOneLineAndEndsIt)
    {
        FakeTerminal terminal;
        auto line = terminal.makeLine (7500); // five minutes

        terminal.now += 0.5;
        line.update (1000);
        EXPECT_EQ (terminal.printed, "");

        terminal.now += 0.6;
        line.update (1875);
        // 1875 frames at 25 a second are 75 seconds, and 1875 of 7500 is 25 %.
        EXPECT_EQ (terminal.printed, "\rtovi-ltc: rendering 00:01:15:00 of 00:05:00:00 ( 25 %)");

        terminal.now += 0.1; // too soon for the next
        line.update (2000);
        EXPECT_EQ (terminal.printed.length(),
                   juce::String ("\rtovi-ltc: rendering 00:01:15:00 of 00:05:00:00 ( 25 %)").length());

        terminal.printed.clear();
        line.finish();
        EXPECT_EQ (terminal.printed, "\rtovi-ltc: rendering 00:05:00:00 of 00:05:00:00 (100 %)\n");
    }

    TEST (ProgressLine, AbandonEndsAShownLineOnly)
    {
        FakeTerminal terminal;
        auto line = terminal.makeLine (2160000);
        line.abandon();
        EXPECT_EQ (terminal.printed, "");

        terminal.now += 2.0;
        line.update (90000);
        // 90000 of 2160000 is 4.17 %, shown as 4.
        EXPECT_TRUE (terminal.printed.startsWith ("\rtovi-ltc: rendering 01:00:00:00 of 24:00:00:00 (  4 %)"));

        terminal.printed.clear();
        line.abandon();
        EXPECT_EQ (terminal.printed, "\n");
    }

    // Other rates and other work say so in their own units.
    TEST (ProgressLine, ShowsWhatItIsGivenToShow)
    {
        double now = 0.0;
        juce::String printed;
        ProgressLine line (
            "checking", 3000, [] (int64_t amount) { return ProgressLine::formatFrames (amount, 30); },
            [&now] { return now; }, [&printed] (const juce::String& s) { printed += s; });

        now = 2.0;
        // At 30 frames a second, 1830 frames are 61 seconds and 3000 are 100.
        line.update (1830);
        EXPECT_EQ (printed, "\rtovi-ltc: checking 00:01:01:00 of 00:01:40:00 ( 61 %)");
    }
}
