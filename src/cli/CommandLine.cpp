#include "CommandLine.h"

namespace
{
    const juce::String programName ("tovi-ltc");

    constexpr int64_t framesPerHour = int64_t { 3600 } * TimecodeRate::framesPerSecond;

    const juce::String startRange ("00:00:00:00 ... 23:59:59:24");
    const juce::String durationRange ("1 ... " + juce::String (RenderSettings::longestDuration)
                                      + " frames, or 00:00:00:01 ... 24:00:00:00");
    const juce::String rateRange (juce::String (RenderSettings::lowestSampleRate) + " ... "
                                  + juce::String (RenderSettings::highestSampleRate));

    /** A run of 1 to 9 decimal digits and nothing else; -1 for anything else. */
    int64_t parseDigits (const juce::String& text) noexcept
    {
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return -1;

        return text.getLargeIntValue();
    }

    /** "HH:MM:SS:FF", each field one or two digits; fields stay unchecked. */
    bool splitTimecode (const juce::String& text, Timecode& t)
    {
        const auto fields = juce::StringArray::fromTokens (text, ":", "");

        if (fields.size() != 4)
            return false;

        int32_t values[4];

        for (int i = 0; i < 4; ++i)
        {
            if (fields[i].length() > 2)
                return false;

            const auto v = parseDigits (fields[i]);

            if (v < 0)
                return false;

            values[i] = static_cast<int32_t> (v);
        }

        t = { values[0], values[1], values[2], values[3] };
        return true;
    }

    /** Why the minutes, seconds or frames of a timecode are out of range, or empty. */
    juce::String fieldFault (const Timecode& t)
    {
        if (t.minutes > 59)
            return "minutes must be 00 ... 59";
        if (t.seconds > 59)
            return "seconds must be 00 ... 59";
        if (t.frames >= TimecodeRate::framesPerSecond)
            return "frames must be 00 ... 24 at 25 fps";
        return {};
    }

    juce::String quoted (const juce::String& text)
    {
        return "'" + text + "'";
    }

    juce::Result parseStart (const juce::String& text, Timecode& start)
    {
        Timecode t;

        if (! splitTimecode (text, t))
            return juce::Result::fail ("invalid start time " + quoted (text) + ": expected HH:MM:SS:FF, " + startRange);

        auto fault = fieldFault (t);

        if (fault.isEmpty() && t.hours > 23)
            fault = "hours must be 00 ... 23";

        if (fault.isNotEmpty())
            return juce::Result::fail ("invalid start time " + quoted (text) + ": " + fault + " (valid start times are "
                                       + startRange + ")");

        start = t;
        return juce::Result::ok();
    }

    juce::Result parseDuration (const juce::String& text, int64_t& duration)
    {
        const auto invalid = [&text] (const juce::String& why)
        { return juce::Result::fail ("invalid duration " + quoted (text) + ": " + why); };

        int64_t frames = parseDigits (text);

        if (frames < 0)
        {
            Timecode t;

            if (! splitTimecode (text, t))
            {
                if (text.startsWithChar ('-'))
                    return invalid ("must be " + durationRange);

                return invalid ("expected a number of frames or HH:MM:SS:FF, " + durationRange);
            }

            if (const auto fault = fieldFault (t); fault.isNotEmpty())
                return invalid (fault + " (valid durations are " + durationRange + ")");

            frames = t.hours * framesPerHour + frameNumberFromTimecode ({ 0, t.minutes, t.seconds, t.frames });
        }

        if (frames < 1 || frames > RenderSettings::longestDuration)
            return invalid ("must be " + durationRange);

        duration = frames;
        return juce::Result::ok();
    }

    juce::Result parseRate (const juce::String& text, int& rate)
    {
        const auto v = parseDigits (text);

        if (v < RenderSettings::lowestSampleRate || v > RenderSettings::highestSampleRate)
            return juce::Result::fail ("invalid sample rate " + quoted (text) + ": must be a whole number of Hz, "
                                       + rateRange);

        rate = static_cast<int> (v);
        return juce::Result::ok();
    }

    juce::Result parseChannels (const juce::String& text, int& channels)
    {
        if (text != "1" && text != "2")
            return juce::Result::fail ("invalid channel count " + quoted (text) + ": must be 1 or 2");

        channels = text.getIntValue();
        return juce::Result::ok();
    }

    juce::Result parseFormat (const juce::String& text, SampleFormat& format)
    {
        if (text == "16")
            format = SampleFormat::int16;
        else if (text == "24")
            format = SampleFormat::int24;
        else if (text == "32f")
            format = SampleFormat::float32;
        else if (text == "32")
            return juce::Result::fail ("invalid sample format '32': 32-bit samples are float here, write 32f "
                                       "(valid formats are 16, 24 and 32f)");
        else
            return juce::Result::fail ("invalid sample format " + quoted (text) + ": must be 16, 24 or 32f");

        return juce::Result::ok();
    }

    juce::Result parseOutput (const juce::String& text, std::string& path)
    {
        if (text.isEmpty())
            return juce::Result::fail ("the output file name is empty: give a file name, or - for standard output");

        path = text.toStdString();
        return juce::Result::ok();
    }

    struct ValueOption
    {
        const char* longName;
        const char* shortName;
        const char* whatItTakes;
        juce::Result (*apply) (const juce::String&, RenderSettings&);
    };

    const ValueOption valueOptions[] = {
        { "--start", "-s", "a start time HH:MM:SS:FF, 00:00:00:00 ... 23:59:59:24",
          [] (const juce::String& v, RenderSettings& s) { return parseStart (v, s.start); } },
        { "--duration", "-d", "a duration HH:MM:SS:FF or a number of frames",
          [] (const juce::String& v, RenderSettings& s) { return parseDuration (v, s.durationFrames); } },
        { "--rate", "-r", "a sample rate in Hz",
          [] (const juce::String& v, RenderSettings& s) { return parseRate (v, s.sampleRate); } },
        { "--channels", "-c", "1 or 2",
          [] (const juce::String& v, RenderSettings& s) { return parseChannels (v, s.numChannels); } },
        { "--bits", "-b", "16, 24 or 32f",
          [] (const juce::String& v, RenderSettings& s) { return parseFormat (v, s.format); } },
        { "--output", "-o", "a file name, or - for standard output",
          [] (const juce::String& v, RenderSettings& s) { return parseOutput (v, s.outputPath); } },
    };

    const ValueOption* findValueOption (const juce::String& name)
    {
        for (const auto& option : valueOptions)
            if (name == option.longName || name == option.shortName)
                return &option;

        return nullptr;
    }

    CommandLine failure (const juce::String& message)
    {
        CommandLine result;
        result.action = CommandLine::Action::fail;
        result.error = message;
        return result;
    }
}

CommandLine parseCommandLine (const std::vector<juce::String>& args)
{
    // --help and --version win wherever they stand, as in most tools.
    for (const auto& arg : args)
    {
        if (arg == "--help" || arg == "-h")
            return { CommandLine::Action::showHelp, {}, {} };

        if (arg == "--version" || arg == "-V")
            return { CommandLine::Action::showVersion, {}, {} };
    }

    if (args.empty())
        return failure ("no command given; the command is 'render'");

    if (args[0] != "render")
    {
        if (args[0].startsWithChar ('-'))
            return failure ("the command comes first: " + programName + " render [options]");

        return failure ("unknown command " + quoted (args[0]) + "; the command is 'render'");
    }

    CommandLine result;
    result.action = CommandLine::Action::render;

    for (size_t i = 1; i < args.size(); ++i)
    {
        auto name = args[i];
        juce::String value;
        bool hasInlineValue = false;

        if (name.startsWith ("--") && name.containsChar ('='))
        {
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        if (name == "--force" || name == "-f")
        {
            if (hasInlineValue)
                return failure (quoted (name) + " takes no value");

            result.settings.replaceExisting = true;
            continue;
        }

        const auto* option = findValueOption (name);

        if (option == nullptr)
        {
            if (name.startsWithChar ('-') && name != "-")
                return failure ("unknown option " + quoted (args[i]));

            return failure ("unexpected argument " + quoted (args[i])
                            + "; give the output file with -o, and values after their option");
        }

        if (! hasInlineValue)
        {
            if (i + 1 >= args.size())
                return failure (juce::String (option->longName) + " needs a value: " + option->whatItTakes);

            value = args[++i];
        }

        if (const auto parsed = option->apply (value, result.settings); parsed.failed())
            return failure (parsed.getErrorMessage());
    }

    // Both are required, and neither option accepts the empty value they start with.
    if (result.settings.durationFrames == 0)
        return failure ("render needs --duration: " + durationRange);

    if (result.settings.outputPath.empty())
        return failure ("render needs an output file: -o FILE, or -o - for standard output");

    return result;
}

juce::String versionText()
{
    return programName + " " + TOVI_LTC_VERSION;
}

juce::String helpText()
{
    return versionText() + R"( - writes SMPTE linear timecode (LTC) at 25 fps to a WAV file,
sample for sample as the Tovi LTC Generator plug-in sends it from the same start time.

Usage:
  tovi-ltc render --duration LENGTH -o FILE [options]
  tovi-ltc --help
  tovi-ltc --version

Options of render:
  -s, --start HH:MM:SS:FF  time of the first frame, 00:00:00:00 ... 23:59:59:24
                           (default 00:00:00:00); the code runs on past midnight
  -d, --duration LENGTH    how much to write: HH:MM:SS:FF, 00:00:00:01 ... 24:00:00:00,
                           or a number of frames, 1 ... 2160000 (25 frames a second)
  -r, --rate HZ            sample rate, 8000 ... 192000 (default 48000)
  -c, --channels N         1 or 2, both with the same signal (default 1)
  -b, --bits FORMAT        16 or 24 for integer PCM, 32f for 32-bit float (default 24)
  -o, --output FILE        the WAV file to write; - writes it to standard output
  -f, --force              replace FILE if it exists
  -h, --help               show this text
  -V, --version            show the version
  Options take their value as the next argument or after '=' (--rate=44100).

The file holds duration x rate / 25 samples per channel, rounded to a whole sample. The
signal is a square wave of amplitude 0.5 (-6 dBFS), starting with +0.5. Integer formats
store a sample x as x * 2^(N-1) rounded to the nearest integer, halves away from zero,
limited to the N-bit range: +0.5 is 16384 in 16 bits and 4194304 in 24 bits, -0.5 the
negatives of these. Files larger than 4 GiB are written as RF64.

FILE appears only when it is complete: the samples go to a temporary file in the same
folder, which is renamed at the end and removed on any failure or interruption.
On a terminal a progress line shows on standard error for renders longer than a second.

Exit status: 0 done, 1 the file could not be written, 2 the command line is invalid;
on SIGINT, SIGTERM or SIGHUP the temporary file is removed and the signal ends the program.

Example:
  tovi-ltc render --start 10:00:00:00 --duration 00:05:00:00 --rate 48000 -o ltc.wav
)";
}
