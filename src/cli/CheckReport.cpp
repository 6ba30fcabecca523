/*
 * Turns a finished FileCheckResult into text, either as labelled lines for people or as one JSON
 * object. Both forms take places, discontinuities, the data size and the polarity from the same
 * helpers, so they agree in wording and in rounding. The facts about the file come first, and
 * those about the timecode follow where LTC was found. Without LTC the text ends early, while the
 * JSON leaves those keys out and still ends with its list of discontinuities.
 */
#include "CheckReport.h"

#include "TimecodeOptions.h"
#include "engine/TimecodeCounting.h"

#include <cmath>

namespace
{
    juce::String formatNumber (double value, int decimals) { return juce::String (value, decimals); }

    // Rounds up to the next whole sample: a crossing at 1000.25 gives 1001, and one at exactly
    // 1000 stays 1000.
    int64_t wholeSample (double position)
    {
        // Positions are zero crossings between two samples: the sample after is the first of the new level.
        return static_cast<int64_t> (std::ceil (position));
    }

    juce::String place (double position, int sampleRate)
    {
        // A position can lie before the first sample: -2.5 rounds up to -2 and is shown as 0. The
        // limit is applied before the time is worked out, so the sample and the time name the same
        // place.
        const auto sample = std::max<int64_t> (0, wholeSample (position));
        return "sample " + juce::String (sample) + " (" + formatFileTime ((double)sample, sampleRate) + ")";
    }

    juce::String channelCount (int n) { return juce::String (n) + (n == 1 ? " channel" : " channels"); }

    juce::String describeFormat (const ContinuityReport& report) { return describeTimecodeFormat (report.format); }

    juce::String describeDiscontinuity (const Discontinuity& d, const TimecodeFormat& format, int sampleRate)
    {
        const auto tc = [&format] (const Timecode& t) { return formatTimecode (t, format); };

        switch (d.kind)
        {
            case Discontinuity::Kind::jump:
                return "jump from " + tc (d.before) + " to " + tc (d.after);

            case Discontinuity::Kind::repeatedFrame:
                return "repeated frame " + tc (d.after);

            case Discontinuity::Kind::missingFrames:
                return juce::String (d.missingFrames) + (d.missingFrames == 1 ? " frame" : " frames") +
                       " missing between " + tc (d.before) + " and " + tc (d.after);

            case Discontinuity::Kind::dropout:
            {
                // The length is counted in samples, so dividing by the rate gives seconds: 24000
                // samples at 48000 Hz read "0.500 s (24000 samples)".
                auto text = "dropout of " + formatNumber (d.length / sampleRate, 3) + " s (" +
                            juce::String (std::llround (d.length)) + " samples) between " + tc (d.before) + " and " +
                            tc (d.after);

                if (!d.resumesOnTime)
                    text << "; a running clock would be at " << tc (d.expected);

                return text;
            }

            case Discontinuity::Kind::invalidFrame:
                // This frame's fields don't form a time in the report's format, so it is written
                // without that format, which is named only to say what the frame was held against.
                // The JSON "after" value makes the same exception.
                return "frame " + formatTimecode (d.after) + " is no time at " + describeTimecodeFormat (format);
        }

        // Reached only when kind holds none of the listed values. The switch has no default, so a
        // compiler can warn when a new kind is not handled here.
        return {};
    }

    // These words are the values of "type" in the JSON report. Scripts compare them, so rewording
    // one breaks its readers even though the text report stays the same.
    const char* kindName (Discontinuity::Kind kind)
    {
        switch (kind)
        {
            case Discontinuity::Kind::jump:
                return "jump";
            case Discontinuity::Kind::repeatedFrame:
                return "repeated_frame";
            case Discontinuity::Kind::missingFrames:
                return "missing_frames";
            case Discontinuity::Kind::dropout:
                return "dropout";
            case Discontinuity::Kind::invalidFrame:
                return "invalid_frame";
        }

        return "";
    }

    // Tells from the counts of rising and falling frame starts whether all agree. With both counts
    // at 0 the answer would be "positive", so callers ask only once LTC was found.
    // formatCheckReport compares the result with these words, so a changed word has to change
    // there too.
    juce::String polarity (const ContinuityReport& report)
    {
        if (report.fallingStarts == 0)
            return "positive";
        if (report.risingStarts == 0)
            return "negative";
        return "mixed";
    }

    /** What the header's data size says against the file, or nothing when they agree. */
    juce::String dataSizeText (const FileCheckResult& result)
    {
        const auto bytes = [] (uint64_t n) { return juce::String (n) + (n == 1 ? " byte" : " bytes"); };

        switch (result.dataSize)
        {
            case FileCheckResult::DataSize::asInHeader:
                return {};

            case FileCheckResult::DataSize::wrapped:
                // A 32-bit size field keeps only the remainder after 4294967296: 5000000000 bytes
                // of samples leave 705032704 in the header. The message gives both numbers, the
                // header's first.
                return "the header's size is wrong: it gives " + bytes (result.headerDataSize) +
                       " of samples, the 32-bit remainder of the " + bytes (result.format.dataSize) +
                       " that run to the end of the file; all of them were read";

            case FileCheckResult::DataSize::moreDataFollows:
                return "more data follows than the header claims: it gives " + bytes (result.headerDataSize) +
                       " of samples, and " + bytes (result.uncheckedBytes) +
                       " that are no WAV chunk follow them; those were not checked";
        }

        return {};
    }

    /** The last line: the verdict on what was read, and on the rest. */
    juce::String resultText (const FileCheckResult& result, const juce::String& verdict)
    {
        // When data follows the samples the header accounts for, the verdict covers only the part
        // that was read, so even "continuous" gets this limit added.
        return result.dataSize == FileCheckResult::DataSize::moreDataFollows
                   ? verdict + " as far as the header's size; the rest of the file was not checked"
                   : verdict;
    }

    juce::String levelText (const FileCheckResult& result)
    {
        // A peak of 0 has no finite level in decibels, so a word takes the number's place. The
        // JSON report gives null in the same case.
        return result.peak > 0.0f ? formatNumber (result.peakDecibels(), 1) + " dBFS peak" : juce::String ("silent");
    }
} // namespace

juce::String formatFileTime (double samples, int sampleRate)
{
    // Rounds to whole milliseconds before splitting into fields, so that a carry reaches the
    // seconds and minutes: 59.9996 s becomes 60000 ms and reads 00:01:00.000. Rounding the last
    // field alone could give 1000 ms. Hours are not reduced to a day, and sampleRate must not be
    // 0.
    const auto totalMillis = static_cast<int64_t> (std::floor (samples * 1000.0 / sampleRate + 0.5));
    return juce::String::formatted ("%02d:%02d:%02d.%03d", (int)(totalMillis / 3600000),
                                    (int)(totalMillis / 60000 % 60), (int)(totalMillis / 1000 % 60),
                                    (int)(totalMillis % 1000));
}

juce::String formatCheckReport (const FileCheckResult& result, const juce::String& fileName)
{
    const auto& r = result.continuity;
    const auto& f = result.format;
    const auto rate = f.sampleRate;
    juce::String text;

    // Labels are filled up to 12 columns to line up the values. A label of 12 or more characters
    // would touch its value, and an empty one makes a line that continues the line above.
    const auto line = [&text] (const char* label, const juce::String& value)
    { text << juce::String (label).paddedRight (' ', 12) << value << "\n"; };

    line ("File", fileName);
    // The channel is named only for files with more than one, where the reader could doubt which
    // was read.
    line ("Audio", juce::String (rate) + " Hz, " + f.describeSampleType() + ", " + channelCount (f.numChannels) + ", " +
                       formatFileTime ((double)result.numSamples, rate) +
                       (f.numChannels > 1 ? "; LTC read from channel " + juce::String (result.channel) : ""));
    line ("Level", levelText (result));

    // An empty text means that the header and the file agree, and then the line is left out.
    if (const auto sizeText = dataSizeText (result); sizeText.isNotEmpty())
        line ("Data size", sizeText);

    if (!r.foundLtc())
    {
        // Everything after this describes frames that were read, so without LTC the report has to
        // end here.
        line ("Result", resultText (result, "no LTC found"));
        return text;
    }

    auto rateText = describeFormat (r);
    const auto nominal = framesPerSecond (r.format.rate);

    // The measured rate is shown when it is off by more than 0.02 percent. At 25 fps that is
    // 0.005: 25.004 goes unmentioned, 25.010 is shown. The rates 23.976 and 24 lie 0.1 percent
    // apart, well outside this limit.
    if (std::abs (r.measuredFramesPerSecond / nominal - 1.0) > 0.0002)
        rateText << " (measured " << formatNumber (r.measuredFramesPerSecond, 3) << ")";

    line ("Frame rate", rateText);
    line ("Timecode", formatTimecode (r.first, r.format) + " ... " + formatTimecode (r.last, r.format) + ", " +
                          juce::String (r.frameCount) + (r.frameCount == 1 ? " frame" : " frames"));
    line ("", "from " + place (r.firstFrameStart, rate) + " to " + place (r.lastFrameEnd, rate));

    // Counts the frames that run against the recording as a whole. In a backwards recording of 100
    // frames with 97 reversed, the other 3 are the odd ones; in a forwards one it is the reversed
    // frames themselves.
    const auto againstDirection = r.runsBackwards ? r.frameCount - r.reversedFrames : r.reversedFrames;

    // A recording that runs forwards throughout gets no Direction line, as there is nothing to
    // point out.
    if (r.runsBackwards || againstDirection > 0)
    {
        auto direction = r.runsBackwards ? juce::String ("backwards: the recording runs in reverse, its timecode "
                                                         "counts down")
                                         : juce::String ("forwards");

        if (againstDirection > 0)
            direction << "; " << juce::String (againstDirection) << " of " << juce::String (r.frameCount)
                      << " frames run the other way";

        line ("Direction", direction);
    }

    // A flag set in some frames but not in all is given as a count, since neither "set" nor "not
    // set" would be true of the whole recording.
    if (r.dropFrameFlagged > 0 && r.dropFrameFlagged < r.frameCount)
        line ("Drop-frame",
              "flag set in " + juce::String (r.dropFrameFlagged) + " of " + juce::String (r.frameCount) + " frames");
    else
        line ("Drop-frame", r.dropFrameFlagged > 0 ? "flag set" : "flag not set");

    if (r.hasDate)
    {
        // A date takes the place of the raw user bits here, while the JSON report gives both. The
        // range is written out only when the last date differs from the first.
        auto date = formatCalendarDate (r.firstDate);

        if (r.lastDate != r.firstDate)
            date << " ... " << formatCalendarDate (r.lastDate);

        line ("Date", date + ", time zone " + r.timeZone + (r.userBitsVary ? " (not in every frame)" : ""));
    }
    else
    {
        line ("User bits", formatUserBits (r.userBits) + (r.userBitsVary ? " in the first frame; they vary" : ""));
    }

    const auto pol = polarity (r);
    // The two uniform cases can say "every frame" because the opposite count is 0. The mixed case
    // gives both counts.
    line ("Polarity", pol == "positive"   ? juce::String ("positive: every frame starts with a rising edge")
                      : pol == "negative" ? juce::String ("negative: every frame starts with a falling edge")
                                          : "mixed: " + juce::String (r.risingStarts) + " frames start rising, " +
                                                juce::String (r.fallingStarts) + " falling");

    line ("Clock", "frame starts lie within " + formatNumber (r.largestDeviation, 2) + " samples of an ideal " +
                       frameRateName (r.format.rate) + " fps clock, typically " + formatNumber (r.typicalDeviation, 2));

    if (r.discontinuities.empty())
    {
        line ("Result", resultText (result, "continuous"));
        return text;
    }

    text << "\n" << juce::String ("Discontinuities: ") << juce::String ((int)r.discontinuities.size()) << "\n";

    for (const auto& d : r.discontinuities)
        text << "  " << place (d.position, rate) << ": " << describeDiscontinuity (d, r.format, rate) << "\n";

    text << "\n";
    // The verdict stands last in each form of the text report, after the list if there is one.
    line ("Result", resultText (result, "not continuous"));
    return text;
}

juce::String formatCheckReportJson (const FileCheckResult& result, const juce::String& fileName)
{
    const auto& r = result.continuity;
    const auto& f = result.format;
    const auto rate = f.sampleRate;

    // DynamicObject is reference counted, and json takes hold of it on the next line. From then on
    // root is a plain pointer for adding properties, valid as long as json keeps the object.
    auto* root = new juce::DynamicObject();
    juce::var json (root);

    root->setProperty ("file", fileName);
    root->setProperty ("sample_rate", rate);
    root->setProperty ("channels", f.numChannels);
    root->setProperty ("channel", result.channel);
    root->setProperty ("sample_format", f.describeSampleType());
    // The 64-bit numbers are cast to juce::int64 because var has a constructor for that type. On
    // platforms where int64_t is a different type, such as long, the call would be ambiguous
    // without the cast.
    root->setProperty ("samples", (juce::int64)result.numSamples);
    root->setProperty ("seconds", (double)result.numSamples / rate);
    // Rounded to two decimals, so -6.0206 is written as -6.02. Silence gives null, which a script
    // can tell from any level.
    root->setProperty ("peak_dbfs", result.peak > 0.0f ? juce::var (std::round (result.peakDecibels() * 100.0) / 100.0)
                                                       : juce::var());
    root->setProperty ("ltc_found", r.foundLtc());
    root->setProperty ("continuous", result.isContinuous());

    // The header's data size against the file: "as_in_header", "wrapped" or "more_data_follows".
    root->setProperty ("data_size", result.dataSize == FileCheckResult::DataSize::wrapped ? "wrapped"
                                    : result.dataSize == FileCheckResult::DataSize::moreDataFollows
                                        ? "more_data_follows"
                                        : "as_in_header");
    // These keys exist only when the header and the file disagree, so a script has to look at
    // "data_size" before it reads them.
    if (result.dataSize != FileCheckResult::DataSize::asInHeader)
    {
        root->setProperty ("data_bytes", (juce::int64)result.format.dataSize);
        root->setProperty ("header_data_bytes", (juce::int64)result.headerDataSize);
        root->setProperty ("data_size_note", dataSizeText (result));
    }

    if (result.dataSize == FileCheckResult::DataSize::moreDataFollows)
        root->setProperty ("unchecked_bytes", (juce::int64)result.uncheckedBytes);

    // Without LTC these keys are missing altogether. With LTC but no date, the three date keys are
    // there and hold null.
    if (r.foundLtc())
    {
        root->setProperty ("frame_rate", frameRateName (r.format.rate));
        root->setProperty ("measured_frames_per_second", std::round (r.measuredFramesPerSecond * 10000.0) / 10000.0);
        root->setProperty ("drop_frame", r.format.usesDropFrame());
        root->setProperty ("drop_frame_flagged_frames", (juce::int64)r.dropFrameFlagged);
        root->setProperty ("first_timecode", formatTimecode (r.first, r.format));
        root->setProperty ("last_timecode", formatTimecode (r.last, r.format));
        root->setProperty ("frame_count", (juce::int64)r.frameCount);
        root->setProperty ("runs_backwards", r.runsBackwards);
        root->setProperty ("reversed_frames", (juce::int64)r.reversedFrames);
        // The start is limited to 0 just as place() does it, so this number matches the sample in
        // the text report.
        root->setProperty ("first_frame_sample", (juce::int64)std::max<int64_t> (0, wholeSample (r.firstFrameStart)));
        root->setProperty ("last_frame_end_sample", (juce::int64)wholeSample (r.lastFrameEnd));
        root->setProperty ("user_bits", formatUserBits (r.userBits));
        root->setProperty ("user_bits_vary", r.userBitsVary);
        root->setProperty ("date", r.hasDate ? juce::var (formatCalendarDate (r.firstDate)) : juce::var());
        root->setProperty ("last_date", r.hasDate ? juce::var (formatCalendarDate (r.lastDate)) : juce::var());
        root->setProperty ("time_zone", r.hasDate ? juce::var (r.timeZone) : juce::var());
        root->setProperty ("polarity", polarity (r));
        root->setProperty ("largest_deviation_samples", std::round (r.largestDeviation * 100.0) / 100.0);
        root->setProperty ("typical_deviation_samples", std::round (r.typicalDeviation * 100.0) / 100.0);
    }

    // The list is added even when it is empty, so "discontinuities" can be read without testing
    // for the key.
    juce::Array<juce::var> list;

    for (const auto& d : r.discontinuities)
    {
        // The object belongs to nobody until juce::var (item) at the end of the loop takes a
        // reference. An early exit from the loop body before that would leak it.
        auto* item = new juce::DynamicObject();
        // Uses the same rounding and the same limit as place(), and the time and seconds below are
        // worked out from this whole sample, so the three values agree.
        const auto sample = std::max<int64_t> (0, wholeSample (d.position));
        item->setProperty ("type", kindName (d.kind));
        item->setProperty ("sample", (juce::int64)sample);
        item->setProperty ("time", formatFileTime ((double)sample, rate));
        item->setProperty ("seconds", (double)sample / rate);
        item->setProperty ("before", formatTimecode (d.before, r.format));
        item->setProperty ("after", d.kind == Discontinuity::Kind::invalidFrame ? formatTimecode (d.after)
                                                                                : formatTimecode (d.after, r.format));

        if (d.kind == Discontinuity::Kind::missingFrames)
            item->setProperty ("missing_frames", (juce::int64)d.missingFrames);

        if (d.kind == Discontinuity::Kind::dropout)
        {
            // Rounded in the same way as in describeDiscontinuity, so the number equals the one in
            // the item's description.
            item->setProperty ("length_samples", (juce::int64)std::llround (d.length));
            item->setProperty ("resumes_on_time", d.resumesOnTime);
            item->setProperty ("expected", formatTimecode (d.expected, r.format));
        }

        item->setProperty ("description", describeDiscontinuity (d, r.format, rate));
        list.add (juce::var (item));
    }

    root->setProperty ("discontinuities", list);
    // The false asks for output over several lines rather than one. JSON::toString ends without a
    // line break, so one is added.
    return juce::JSON::toString (json, false) + "\n";
}
