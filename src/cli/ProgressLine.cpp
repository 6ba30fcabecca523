#include "ProgressLine.h"

#include "engine/Timecode.h"

ProgressLine::ProgressLine (int64_t total, Clock clockToUse, Printer printerToUse)
    : totalFrames (total), clock (std::move (clockToUse)), printer (std::move (printerToUse)), startTime (clock())
{
}

void ProgressLine::update (int64_t framesDone)
{
    const auto now = clock();

    if (now - startTime < delayBeforeShowing || (shown && now - lastShown < interval))
        return;

    lastShown = now;
    show (framesDone);
}

void ProgressLine::finish()
{
    if (! shown)
        return;

    show (totalFrames);
    printer ("\n");
    shown = false;
}

void ProgressLine::abandon()
{
    if (shown)
        printer ("\n");

    shown = false;
}

void ProgressLine::show (int64_t framesDone)
{
    // Hours can pass 23 here: this is a length, not a time of day.
    const auto length = [] (int64_t frames)
    {
        const auto fps = TimecodeRate::framesPerSecond;
        return juce::String::formatted ("%02d:%02d:%02d:%02d", (int) (frames / (fps * 3600)),
                                        (int) (frames / (fps * 60) % 60), (int) (frames / fps % 60),
                                        (int) (frames % fps));
    };

    const auto percent = totalFrames > 0 ? (int) (framesDone * 100 / totalFrames) : 100;

    // Carriage return without a newline: the next call overwrites it; the
    // width never shrinks, so nothing of an older line stays visible.
    printer ("\rtovi-ltc: rendering " + length (framesDone) + " of " + length (totalFrames) + " ("
             + juce::String (percent).paddedLeft (' ', 3) + " %)");
    shown = true;
}
