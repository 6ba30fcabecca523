#include "CommandLine.h"

#include "CheckCommandLine.h"
#include "TimecodeOptions.h"
#include "engine/TimecodeCounting.h"

namespace
{
    const juce::String programName ("tovi-ltc");
    const juce::String commandNames ("the commands are 'render' and 'check'");

    const juce::String rateRange (juce::String (RenderSettings::lowestSampleRate) + " ... "
                                  + juce::String (RenderSettings::highestSampleRate));

    const juce::String dropFrameRule ("there is no such time in drop-frame timecode, which leaves out frame numbers 00 "
                                      "and 01 at the start of every minute except minutes 00, 10, 20, 30, 40 and 50");

    juce::String startRange (const TimecodeFormat& format)
    {
        return formatTimecode ({}, format) + " ... " +
               formatTimecode (timecodeFromFrameNumber (framesPerDay (format) - 1, format), format);
    }

    juce::String durationRange (const TimecodeFormat& format)
    {
        return "1 ... " + juce::String (framesPerDay (format)) + " frames, or 00:00:00:01 ... 24:00:00:00";
    }

    /** A run of 1 to 9 decimal digits and nothing else; -1 for anything else. */
    int64_t parseDigits (const juce::String& text) noexcept
    {
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return -1;

        return text.getLargeIntValue();
    }

    /** "HH:MM:SS:FF", each field one or two digits; fields stay unchecked.
        Drop-frame times may be written "HH:MM:SS;FF" as well.
    */
    bool splitTimecode (const juce::String& text, Timecode& t)
    {
        const auto semicolon = text.indexOfChar (';');

        if (semicolon >= 0 && (semicolon != text.lastIndexOfAnyOf (":;") || text.lastIndexOfChar (';') != semicolon))
            return false;

        const auto fields = juce::StringArray::fromTokens (text.replaceCharacter (';', ':'), ":", "");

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

    /** Why the minutes, seconds or frames of a timecode are out of range at
        the format's rate, or do not exist in drop-frame; empty when they are fine.
    */
    juce::String fieldFault (const Timecode& t, const TimecodeFormat& format)
    {
        const auto fps = framesPerSecondCount (format.rate);

        if (t.minutes > 59)
            return "minutes must be 00 ... 59";
        if (t.seconds > 59)
            return "seconds must be 00 ... 59";
        if (t.frames >= fps)
            return "frames must be 00 ... " + juce::String (fps - 1) + " at " + frameRateName (format.rate) +
                   " fps (--fps chooses the frame rate)";
        if (isDroppedTimecode ({0, t.minutes, t.seconds, t.frames}, format))
            return dropFrameRule;
        return {};
    }

    juce::String quoted (const juce::String& text)
    {
        return "'" + text + "'";
    }

    /** A semicolon before the frames marks drop-frame timecode; elsewhere it is a mistake worth naming. */
    juce::String semicolonFault (const juce::String& text, const TimecodeFormat& format)
    {
        if (text.containsChar (';') && !format.usesDropFrame())
            return "';' marks drop-frame timecode: write HH:MM:SS:FF, or add --fps 29.97 --drop-frame";
        return {};
    }

    juce::Result parseStart (const juce::String& text, const TimecodeFormat& format, Timecode& start)
    {
        Timecode t;

        if (! splitTimecode (text, t))
            return juce::Result::fail ("invalid start time " + quoted (text) + ": expected HH:MM:SS:FF, " +
                                       startRange (format));

        auto fault = semicolonFault (text, format);

        if (fault.isEmpty() && t.hours > 23)
            fault = "hours must be 00 ... 23";

        if (fault.isEmpty())
            fault = fieldFault (t, format);

        if (fault.isNotEmpty())
            return juce::Result::fail ("invalid start time " + quoted (text) + ": " + fault +
                                       " (valid start times at " + describeTimecodeFormat (format) + " are " +
                                       startRange (format) + ")");

        start = t;
        return juce::Result::ok();
    }

    juce::Result parseDuration (const juce::String& text, const TimecodeFormat& format, int64_t& duration)
    {
        const auto invalid = [&text] (const juce::String& why)
        { return juce::Result::fail ("invalid duration " + quoted (text) + ": " + why); };

        const auto range = durationRange (format);
        int64_t frames = parseDigits (text);

        if (frames < 0)
        {
            Timecode t;

            if (! splitTimecode (text, t))
            {
                if (text.startsWithChar ('-'))
                    return invalid ("must be " + range);

                return invalid ("expected a number of frames or HH:MM:SS:FF, " + range);
            }

            auto fault = semicolonFault (text, format);

            if (fault.isEmpty())
                fault = fieldFault (t, format);

            if (fault.isNotEmpty())
                return invalid (fault + " (valid durations at " + describeTimecodeFormat (format) + " are " + range +
                                ")");

            // Hours are whole hours of frames here, so a duration may reach 24:00:00:00.
            const int64_t framesPerHour = frameNumberFromTimecode ({1, 0, 0, 0}, format);
            frames = t.hours * framesPerHour + frameNumberFromTimecode ({0, t.minutes, t.seconds, t.frames}, format);
        }

        if (frames < 1 || frames > framesPerDay (format))
            return invalid ("must be " + range + " at " + describeTimecodeFormat (format));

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

    /** What the options of render ask for. The start and the duration are
        read once every option is in, as their range depends on --fps and
        --drop-frame wherever those stand.
    */
    struct RenderRequest
    {
        RenderSettings settings;
        juce::String startText, durationText;
        bool startGiven = false, durationGiven = false;
        bool dropFrame = false, userBitsGiven = false, dateGiven = false;
    };

    struct ValueOption
    {
        const char* longName;
        const char* shortName;
        const char* whatItTakes;
        juce::Result (*apply) (const juce::String&, RenderRequest&);
    };

    const ValueOption valueOptions[] = {
        {"--start", "-s", "a start time HH:MM:SS:FF",
         [] (const juce::String& v, RenderRequest& r)
         {
             r.startText = v;
             r.startGiven = true;
             return juce::Result::ok();
         }},
        {"--duration", "-d", "a duration HH:MM:SS:FF or a number of frames",
         [] (const juce::String& v, RenderRequest& r)
         {
             r.durationText = v;
             r.durationGiven = true;
             return juce::Result::ok();
         }},
        {"--rate", "-r", "a sample rate in Hz",
         [] (const juce::String& v, RenderRequest& r) { return parseRate (v, r.settings.sampleRate); }},
        {"--channels", "-c", "1 or 2",
         [] (const juce::String& v, RenderRequest& r) { return parseChannels (v, r.settings.numChannels); }},
        {"--bits", "-b", "16, 24 or 32f",
         [] (const juce::String& v, RenderRequest& r) { return parseFormat (v, r.settings.format); }},
        {"--output", "-o", "a file name, or - for standard output",
         [] (const juce::String& v, RenderRequest& r) { return parseOutput (v, r.settings.outputPath); }},
        {"--fps", "", "a frame rate: 24, 25, 29.97 or 30",
         [] (const juce::String& v, RenderRequest& r)
         { return parseFrameRateOption (v, r.settings.frameFormat.timecode.rate); }},
        {"--user-bits", "", "eight hexadecimal digits",
         [] (const juce::String& v, RenderRequest& r)
         {
             r.userBitsGiven = true;
             return parseUserBitsOption (v, r.settings.frameFormat.userBits);
         }},
        {"--date", "", "a date YYYY-MM-DD",
         [] (const juce::String& v, RenderRequest& r)
         {
             CalendarDate date;
             const auto parsed = parseDateOption (v, date);
             r.settings.frameFormat.userBits = userBitsFromDate (date);
             r.settings.frameFormat.userBitsHoldDate = true;
             r.dateGiven = true;
             return parsed;
         }},
    };

    const ValueOption* findValueOption (const juce::String& name)
    {
        for (const auto& option : valueOptions)
            if (name == option.longName || (*option.shortName != 0 && name == option.shortName))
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

    /** Checks what only the options together can tell, then reads the start and the duration. */
    CommandLine finishRender (RenderRequest& request)
    {
        auto& settings = request.settings;
        auto& format = settings.frameFormat.timecode;

        if (request.dropFrame)
        {
            if (format.rate != FrameRate::fps29_97)
                return failure ("--drop-frame needs --fps 29.97: " + frameRateName (format.rate) +
                                " fps timecode counts every frame");

            format.dropFrame = true;
        }

        if (request.userBitsGiven && request.dateGiven)
            return failure ("--user-bits and --date both fill the user bits: give one of them");

        if (request.startGiven)
            if (const auto parsed = parseStart (request.startText, format, settings.start); parsed.failed())
                return failure (parsed.getErrorMessage());

        if (!request.durationGiven)
            return failure ("render needs --duration: " + durationRange (format));

        if (const auto parsed = parseDuration (request.durationText, format, settings.durationFrames); parsed.failed())
            return failure (parsed.getErrorMessage());

        if (settings.outputPath.empty())
            return failure ("render needs an output file: -o FILE, or -o - for standard output");

        CommandLine result;
        result.action = CommandLine::Action::render;
        result.settings = settings;
        return result;
    }
}

CommandLine parseCommandLine (const std::vector<juce::String>& args)
{
    // --help and --version win wherever they stand, as in most tools.
    for (const auto& arg : args)
    {
        if (arg == "--help" || arg == "-h")
            return {CommandLine::Action::showHelp, {}, {}, {}};

        if (arg == "--version" || arg == "-V")
            return {CommandLine::Action::showVersion, {}, {}, {}};
    }

    if (args.empty())
        return failure ("no command given; " + commandNames);

    if (args[0] == "check")
    {
        CommandLine result;
        result.action = CommandLine::Action::check;

        if (const auto parsed = parseCheckArguments (args, 1, result.check); parsed.failed())
            return failure (parsed.getErrorMessage());

        return result;
    }

    if (args[0] != "render")
    {
        if (args[0].startsWithChar ('-'))
            return failure ("the command comes first: " + programName + " render [options], or " + programName +
                            " check FILE");

        return failure ("unknown command " + quoted (args[0]) + "; " + commandNames);
    }

    RenderRequest request;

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

        if (name == "--force" || name == "-f" || name == "--drop-frame")
        {
            if (hasInlineValue)
                return failure (quoted (name) + " takes no value");

            if (name == "--drop-frame")
                request.dropFrame = true;
            else
                request.settings.replaceExisting = true;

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

        if (const auto parsed = option->apply (value, request); parsed.failed())
            return failure (parsed.getErrorMessage());
    }

    return finishRender (request);
}

juce::String versionText()
{
    return programName + " " + TOVI_LTC_VERSION;
}

juce::String helpText()
{
    return versionText() + R"( - writes SMPTE linear timecode (LTC) to WAV files, sample for
sample as the Tovi LTC Generator plug-in sends it, and checks the LTC in WAV files.

Usage:
  tovi-ltc render --duration LENGTH -o FILE [options]
  tovi-ltc check FILE [--channel N] [--json]
  tovi-ltc --help
  tovi-ltc --version

Options of render:
  -s, --start HH:MM:SS:FF  time of the first frame (default 00:00:00:00); the code
                           runs on past midnight
  -d, --duration LENGTH    how much to write: HH:MM:SS:FF, 00:00:00:01 ... 24:00:00:00,
                           or a number of frames, up to a day's worth (2160000 at 25 fps)
      --fps RATE           frame rate: 24, 25, 29.97 or 30 (default 25, the plug-in's)
      --drop-frame         drop-frame numbering, with --fps 29.97 only: frame numbers 00
                           and 01 are left out at the start of every minute except
                           minutes 00, 10, 20, 30, 40 and 50; times may be written
                           'HH:MM:SS;FF' (quoted for the shell)
      --user-bits HEX      eight hexadecimal digits for the eight user-bit groups, read
                           as a number: the last digit goes into group 1 (default 00000000)
      --date YYYY-MM-DD    the date (SMPTE 309, time zone UTC) in the user bits, with the
                           binary group flag that says so; it moves on at midnight.
                           1950-01-01 ... 2049-12-31; not with --user-bits
  -r, --rate HZ            sample rate, 8000 ... 192000 (default 48000)
  -c, --channels N         1 or 2, both with the same signal (default 1)
  -b, --bits FORMAT        16 or 24 for integer PCM, 32f for 32-bit float (default 24)
  -o, --output FILE        the WAV file to write; - writes it to standard output
  -f, --force              replace FILE if it exists
  -h, --help               show this text
  -V, --version            show the version
  Options take their value as the next argument or after '=' (--rate=44100).

The start and the duration must exist at the chosen rate: 05:00:00:29 is a time at 30
fps but not at 25, and 00:01:00:00 does not exist in drop-frame. LTC runs at 80 bits a
frame, so 2000 bits per second at 25 fps and 2397.6 at 29.97. The file holds duration x
rate / frame rate samples per channel (frame rate 30000/1001 at 29.97), rounded to a
whole sample, halves up. The signal is a square wave of amplitude 0.5 (-6 dBFS),
starting with +0.5. Integer formats store a sample x as x * 2^(N-1) rounded to the
nearest integer, halves away from zero, limited to the N-bit range: +0.5 is 16384 in 16
bits and 4194304 in 24 bits, -0.5 the negatives of these. Files larger than 4 GiB are
written as RF64.

FILE appears only when it is complete: the samples go to a temporary file in the same
folder, which is renamed at the end and removed on any failure or interruption.
On a terminal a progress line shows on standard error for renders longer than a second.

Options of check:
  FILE                     a WAV or RF64 file, 16, 24 or 32-bit integer or 32-bit float;
                           - reads it from standard input
      --channel N          the channel that carries the LTC, counted from 1 (default 1)
      --json               print the report as JSON

check finds the frame rate, the first and last timecode, the number of frames, the
drop-frame flag, the user bits or date, the peak level and the polarity, and lists
every break in the timecode (a jump, a repeated or missing frame, a dropout of the
signal) with its place in the file as a sample and a time. It also says how far the
frames start from an ideal clock at the frame rate, in samples.

Exit status of render: 0 done, 1 the file could not be written, 2 the command line is
invalid; on SIGINT, SIGTERM or SIGHUP the temporary file is removed and the signal ends
the program. Exit status of check: 0 the timecode is continuous, 1 it is not (or there
is none), 2 the command line is invalid or the file cannot be read as WAV.

Examples:
  tovi-ltc render --start 10:00:00:00 --duration 00:05:00:00 --rate 48000 -o ltc.wav
  tovi-ltc render --fps 29.97 --drop-frame --start '00:59:50;00' --duration '00:10:00;00' \
      --date 2024-03-15 -o df.wav
  tovi-ltc check ltc.wav
)";
}
