#include "CommandLine.h"

#include "PrintableText.h"

#include <algorithm>

namespace
{
    const juce::String programName ("tovi-ltc");

    constexpr int64_t framesPerHour = int64_t{3600} * TimecodeRate::framesPerSecond;

    const juce::String startRange ("00:00:00:00 ... 23:59:59:24");
    const juce::String durationRange ("1 ... " + juce::String (RenderSettings::longestDuration) +
                                      " frames, or 00:00:00:01 ... 24:00:00:00");
    const juce::String rateRange (juce::String (RenderSettings::lowestSampleRate) + " ... " +
                                  juce::String (RenderSettings::highestSampleRate));

    bool isDigits (const std::string& text) noexcept
    {
        return !text.empty() && std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
    }

    /** A run of 1 to 9 decimal digits and nothing else; -1 for anything else. */
    int64_t parseDigits (const std::string& text) noexcept
    {
        if (text.size() > 9 || !isDigits (text))
            return -1;

        int64_t value = 0;

        for (auto c : text)
            value = value * 10 + (c - '0');

        return value;
    }

    /** "HH:MM:SS:FF", each field one or two digits; fields stay unchecked. */
    bool splitTimecode (const std::string& text, Timecode& t)
    {
        int32_t values[4];
        size_t from = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto colon = i < 3 ? text.find (':', from) : text.size();

            if (colon == std::string::npos)
                return false;

            const auto field = text.substr (from, colon - from);

            if (field.size() > 2 || !isDigits (field))
                return false;

            values[i] = static_cast<int32_t> (parseDigits (field));
            from = colon + 1;
        }

        t = {values[0], values[1], values[2], values[3]};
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

    juce::Result parseStart (const std::string& text, Timecode& start)
    {
        Timecode t;

        if (!splitTimecode (text, t))
            return juce::Result::fail ("invalid start time " + quotedText (text) + ": expected HH:MM:SS:FF, " +
                                       startRange);

        auto fault = fieldFault (t);

        if (fault.isEmpty() && t.hours > 23)
            fault = "hours must be 00 ... 23";

        if (fault.isNotEmpty())
            return juce::Result::fail ("invalid start time " + quotedText (text) + ": " + fault +
                                       " (valid start times are " + startRange + ")");

        start = t;
        return juce::Result::ok();
    }

    juce::Result parseDuration (const std::string& text, int64_t& duration)
    {
        const auto invalid = [&text] (const juce::String& why)
        { return juce::Result::fail ("invalid duration " + quotedText (text) + ": " + why); };

        int64_t frames = parseDigits (text);

        if (frames < 0)
        {
            Timecode t;

            if (!splitTimecode (text, t))
            {
                if (!text.empty() && text.front() == '-')
                    return invalid ("must be " + durationRange);

                return invalid ("expected a number of frames or HH:MM:SS:FF, " + durationRange);
            }

            if (const auto fault = fieldFault (t); fault.isNotEmpty())
                return invalid (fault + " (valid durations are " + durationRange + ")");

            frames = t.hours * framesPerHour + frameNumberFromTimecode ({0, t.minutes, t.seconds, t.frames});
        }

        if (frames < 1 || frames > RenderSettings::longestDuration)
            return invalid ("must be " + durationRange);

        duration = frames;
        return juce::Result::ok();
    }

    juce::Result parseRate (const std::string& text, int& rate)
    {
        const auto v = parseDigits (text);

        if (v < RenderSettings::lowestSampleRate || v > RenderSettings::highestSampleRate)
            return juce::Result::fail ("invalid sample rate " + quotedText (text) + ": must be a whole number of Hz, " +
                                       rateRange);

        rate = static_cast<int> (v);
        return juce::Result::ok();
    }

    juce::Result parseChannels (const std::string& text, int& channels)
    {
        if (text != "1" && text != "2")
            return juce::Result::fail ("invalid channel count " + quotedText (text) + ": must be 1 or 2");

        channels = text == "1" ? 1 : 2;
        return juce::Result::ok();
    }

    juce::Result parseFormat (const std::string& text, SampleFormat& format)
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
            return juce::Result::fail ("invalid sample format " + quotedText (text) + ": must be 16, 24 or 32f");

        return juce::Result::ok();
    }

    juce::Result parseOutput (const std::string& text, std::string& path)
    {
        if (text.empty())
            return juce::Result::fail ("the output file name is empty: give a file name, or - for standard output");

        path = text;
        return juce::Result::ok();
    }

    //==============================================================================
    /** One option of a command: its names, whether it takes a value, and what
        it does with it. A switch (no value) gets an empty string.
    */
    struct Option
    {
        const char* longName;  // without the two dashes
        char shortName;        // 0 for none
        const char* valueHint; // what the value is, for messages; nullptr for a switch
        juce::Result (*apply) (const std::string& value, CommandLine&);

        bool takesValue() const noexcept { return valueHint != nullptr; }
        juce::String name() const { return "--" + juce::String (longName); }
    };

    juce::Result noEffect (const std::string&, CommandLine&) { return juce::Result::ok(); }

    // Understood everywhere; they win over any other argument.
    const Option helpOption{"help", 'h', nullptr, noEffect};
    const Option versionOption{"version", 'V', nullptr, noEffect};

    const Option renderOptions[] = {
        {"start", 's', "a start time HH:MM:SS:FF, 00:00:00:00 ... 23:59:59:24",
         [] (const std::string& v, CommandLine& c) { return parseStart (v, c.settings.start); }},
        {"duration", 'd', "a duration HH:MM:SS:FF or a number of frames",
         [] (const std::string& v, CommandLine& c) { return parseDuration (v, c.settings.durationFrames); }},
        {"rate", 'r', "a sample rate in Hz",
         [] (const std::string& v, CommandLine& c) { return parseRate (v, c.settings.sampleRate); }},
        {"channels", 'c', "1 or 2",
         [] (const std::string& v, CommandLine& c) { return parseChannels (v, c.settings.numChannels); }},
        {"bits", 'b', "16, 24 or 32f",
         [] (const std::string& v, CommandLine& c) { return parseFormat (v, c.settings.format); }},
        {"output", 'o', "a file name, or - for standard output",
         [] (const std::string& v, CommandLine& c) { return parseOutput (v, c.settings.outputPath); }},
        {"force", 'f', nullptr,
         [] (const std::string&, CommandLine& c)
         {
             c.settings.replaceExisting = true;
             return juce::Result::ok();
         }},
    };

    //==============================================================================
    /** The arguments of one command, split into options (with their values) and
        operands, before any value is looked at.
    */
    struct SplitArguments
    {
        struct Occurrence
        {
            const Option* option;
            std::string value;
        };

        std::vector<Occurrence> options;
        std::vector<std::string> operands;
        const Option* information = nullptr; // the first --help or --version
        juce::String error;                  // the first argument that is not understood

        void fail (const juce::String& message)
        {
            if (error.isEmpty())
                error = message;
        }
    };

    template <typename Options>
    SplitArguments splitArguments (const std::vector<std::string>& args, size_t first, const Options& options)
    {
        SplitArguments result;

        const auto findLong = [&options] (const std::string& name) -> const Option*
        {
            for (const auto* o : {&helpOption, &versionOption})
                if (name == o->longName)
                    return o;

            for (const auto& o : options)
                if (name == o.longName)
                    return &o;

            return nullptr;
        };

        const auto findShort = [&options] (char name) -> const Option*
        {
            for (const auto* o : {&helpOption, &versionOption})
                if (name == o->shortName)
                    return o;

            for (const auto& o : options)
                if (o.shortName != 0 && name == o.shortName)
                    return &o;

            return nullptr;
        };

        const auto add = [&result] (const Option* option, std::string value)
        {
            if (option == &helpOption || option == &versionOption)
            {
                if (result.information == nullptr)
                    result.information = option;

                return;
            }

            result.options.push_back ({option, std::move (value)});
        };

        for (size_t i = first; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            if (arg == "--")
            {
                result.operands.insert (result.operands.end(), args.begin() + static_cast<std::ptrdiff_t> (i) + 1,
                                        args.end());
                break;
            }

            if (arg.rfind ("--", 0) == 0)
            {
                const auto equals = arg.find ('=');
                const auto name = arg.substr (2, equals == std::string::npos ? std::string::npos : equals - 2);
                const auto* option = findLong (name);

                if (option == nullptr)
                {
                    result.fail ("unknown option " + quotedText (arg.substr (0, equals)));
                    continue;
                }

                if (equals != std::string::npos)
                {
                    if (option->takesValue())
                        add (option, arg.substr (equals + 1));
                    else
                        result.fail (quotedText (option->name().toStdString()) + " takes no value");
                }
                else if (!option->takesValue())
                {
                    add (option, {});
                }
                else if (i + 1 < args.size())
                {
                    add (option, args[++i]);
                }
                else
                {
                    result.fail (option->name() + " needs a value: " + option->valueHint);
                }

                continue;
            }

            if (arg.size() < 2 || arg.front() != '-')
            {
                result.operands.push_back (arg);
                continue;
            }

            // One or more short options: switches may be bundled, and the
            // first that takes a value takes the rest of the argument, or
            // else the next argument.
            for (size_t k = 1; k < arg.size(); ++k)
            {
                const auto* option = findShort (arg[k]);

                if (option == nullptr)
                {
                    result.fail ("unknown option " + quotedText (std::string ("-") + arg[k]) +
                                 (arg.size() > 2 ? " in " + quotedText (arg) : juce::String()));
                    break;
                }

                if (!option->takesValue())
                {
                    add (option, {});
                    continue;
                }

                if (k + 1 < arg.size())
                    add (option, arg.substr (k + 1));
                else if (i + 1 < args.size())
                    add (option, args[++i]);
                else
                    result.fail (option->name() + " needs a value: " + option->valueHint);

                break;
            }
        }

        return result;
    }

    CommandLine failure (const juce::String& message)
    {
        CommandLine result;
        result.action = CommandLine::Action::fail;
        result.error = message;
        return result;
    }

    CommandLine information (const Option& option)
    {
        CommandLine result;
        result.action = &option == &helpOption ? CommandLine::Action::showHelp : CommandLine::Action::showVersion;
        return result;
    }

    /** Applies each option in the order given; each may be given once. */
    juce::Result applyOptions (const SplitArguments& split, CommandLine& result)
    {
        std::vector<const Option*> seen;

        for (const auto& occurrence : split.options)
        {
            const auto* option = occurrence.option;

            if (std::find (seen.begin(), seen.end(), option) != seen.end())
                return juce::Result::fail (option->name() + " is given twice; give each option once");

            seen.push_back (option);

            if (const auto applied = option->apply (occurrence.value, result); applied.failed())
                return applied;
        }

        return juce::Result::ok();
    }

    CommandLine parseRender (const std::vector<std::string>& args)
    {
        const auto split = splitArguments (args, 1, renderOptions);

        if (split.information != nullptr)
            return information (*split.information);

        if (split.error.isNotEmpty())
            return failure (split.error);

        CommandLine result;
        result.action = CommandLine::Action::render;

        if (const auto applied = applyOptions (split, result); applied.failed())
            return failure (applied.getErrorMessage());

        if (!split.operands.empty())
            return failure ("unexpected argument " + quotedText (split.operands.front()) +
                            "; give the output file with -o, and values after their option");

        // Both are required, and neither option accepts the empty value they start with.
        if (result.settings.durationFrames == 0)
            return failure ("render needs --duration: " + durationRange);

        if (result.settings.outputPath.empty())
            return failure ("render needs an output file: -o FILE, or -o - for standard output");

        return result;
    }

    struct Command
    {
        const char* name;
        CommandLine (*parse) (const std::vector<std::string>& args); // args[0] is the command's name
    };

    const Command commands[] = {
        {"render", parseRender},
    };

    juce::String commandNames()
    {
        juce::StringArray names;

        for (const auto& command : commands)
            names.add ("'" + juce::String (command.name) + "'");

        return names.size() == 1 ? "the command is " + names[0] : "the commands are " + names.joinIntoString (", ");
    }
} // namespace

CommandLine parseCommandLine (const std::vector<std::string>& args)
{
    if (args.empty())
        return failure ("no command given; " + commandNames());

    for (const auto& command : commands)
        if (args[0] == command.name)
            return command.parse (args);

    // Before or without a known command only --help and --version mean anything.
    const auto split = splitArguments (args, args[0].rfind ('-', 0) == 0 ? 0 : 1, std::vector<Option>{});

    if (split.information != nullptr)
        return information (*split.information);

    if (args[0].size() > 1 && args[0].front() == '-')
        return failure ("the command comes first: " + programName + " " + commands[0].name + " [options]");

    return failure ("unknown command " + quotedText (args[0]) + "; " + commandNames());
}

juce::String versionText() { return programName + " " + TOVI_LTC_VERSION; }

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
  -f, --force              replace FILE if it exists, as the shell's > would: the new
                           file keeps the old one's permissions (and owner, where the
                           system allows it); a symbolic link is kept and the file it
                           points to is replaced; a file you may not write is refused
  -h, --help               show this text
  -V, --version            show the version
  Values follow their option as the next argument, after '=' (--rate=44100) or
  right after a short option (-r44100). Each option may be given once; '--' ends
  the options.

The file holds duration x rate / 25 samples per channel, rounded to a whole sample. The
signal is a square wave of amplitude 0.5 (-6 dBFS), starting with +0.5. Integer formats
store a sample x as x * 2^(N-1) rounded to the nearest integer, halves away from zero,
limited to the N-bit range: +0.5 is 16384 in 16 bits and 4194304 in 24 bits, -0.5 the
negatives of these. Files larger than 4 GiB are written as RF64.

FILE appears only when it is complete: the samples go to a hidden temporary file in the
folder FILE is written to, which is renamed at the end. The temporary file is removed on
any failure or interruption: on every signal that ends the program, though not on SIGKILL
or a power cut. On a terminal a progress line shows on standard error for renders longer
than a second.

Exit status: 0 done, 1 the file (or, for --help and --version, standard output) could not
be written, 2 the command line is invalid; a signal ends the program as it would any other,
after the temporary file is removed.

Example:
  tovi-ltc render --start 10:00:00:00 --duration 00:05:00:00 --rate 48000 -o ltc.wav
)";
}
