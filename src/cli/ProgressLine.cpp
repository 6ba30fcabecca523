#include "ProgressLine.h"

#include "engine/Timecode.h"

ProgressLine::ProgressLine (int64_t total, Clock clockToUse, Printer printerToUse)
    : ProgressLine (
          "rendering", total, [] (int64_t frames) { return formatFrames (frames, TimecodeRate::framesPerSecond); },
          std::move (clockToUse), std::move (printerToUse))
{
}

ProgressLine::ProgressLine (juce::String activityName, int64_t total, Formatter formatAmount, Clock clockToUse,
                            Printer printerToUse)
    : activity (std::move (activityName)), totalFrames (total), format (std::move (formatAmount)),
      clock (std::move (clockToUse)), printer (std::move (printerToUse)), startTime (clock())
{
}

juce::String ProgressLine::formatFrames (int64_t frames, int32_t fps)
{
    // Hours can pass 23 here: this is a length, not a time of day.
    return juce::String::formatted ("%02d:%02d:%02d:%02d", (int)(frames / (fps * 3600)),
                                    (int)(frames / (fps * 60) % 60), (int)(frames / fps % 60), (int)(frames % fps));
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
    const auto percent = totalFrames > 0 ? (int) (framesDone * 100 / totalFrames) : 100;

    // Carriage return without a newline: the next call overwrites it; the
    // width never shrinks, so nothing of an older line stays visible.
    printer ("\rtovi-ltc: " + activity + " " + format (framesDone) + " of " + format (totalFrames) + " (" +
             juce::String (percent).paddedLeft (' ', 3) + " %)");
    shown = true;
}
