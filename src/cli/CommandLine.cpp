/*
 * Turns the program's arguments into a CommandLine that names an action and carries its settings,
 * or a message when they make no sense; nothing is printed here. A table maps the command's name
 * to its parser. Each parser splits its arguments into options and operands, settles help and
 * errors, applies the options through the functions in its option table, and then checks the
 * operands. Values whose meaning depends on other options wait as text in a Request until all
 * options are in. The help and version texts are built here too.
 */
#include "CommandLine.h"

#include "PrintableText.h"
#include "TimecodeOptions.h"
#include "engine/TimecodeCounting.h"

#include <algorithm>
#include <optional>

namespace
{
    // The strings here are built during static initialisation, so code that runs before main in
    // another file must not call into this one: they might not exist yet.
    const juce::String programName ("tovi-ltc");

    const juce::String rateRange (juce::String (RenderSettings::lowestSampleRate) + " ... " +
                                  juce::String (RenderSettings::highestSampleRate));

    const juce::String dropFrameRule ("there is no such time in drop-frame timecode, which leaves out frame numbers 00 "
                                      "and 01 at the start of every minute except minutes 00, 10, 20, 30, 40 and 50");

    // Gives the first and last time of a day for messages. Frame numbers count from 0, so the last
    // is one below the day's count: at 25 fps that is number 2159999, shown as 23:59:59:24.
    juce::String startRange (const TimecodeFormat& format)
    {
        return formatTimecode ({}, format) + " ... " +
               formatTimecode (timecodeFromFrameNumber (framesPerDay (format) - 1, format), format);
    }

    juce::String durationRange (const TimecodeFormat& format)
    {
        return "1 ... " + juce::String (framesPerDay (format)) + " frames, or 00:00:00:01 ... 24:00:00:00";
    }

    bool isDigits (const std::string& text) noexcept
    {
        // The test for empty text is needed because all_of is true for an empty range. Comparing
        // characters directly also avoids std::isdigit, which is undefined for negative char
        // values.
        return !text.empty() && std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
    }

    /** A run of 1 to 9 decimal digits and nothing else; -1 for anything else. */
    int64_t parseDigits (const std::string& text) noexcept
    {
        // Nine digits give at most 999999999, which fits a 32-bit int, so callers can narrow the
        // result without loss. A sign, a space or a decimal point gives -1 too.
        if (text.size() > 9 || !isDigits (text))
            return -1;

        int64_t value = 0;

        for (auto c : text)
            value = value * 10 + (c - '0');

        return value;
    }

    /** "HH:MM:SS:FF", each field one or two digits; fields stay unchecked.
        Drop-frame times may be written "HH:MM:SS;FF" as well.
    */
    bool splitTimecode (const std::string& text, Timecode& t)
    {
        // The fields are collected here first, so t keeps its old value when any of them is
        // malformed.
        int32_t values[4];
        size_t from = 0;

        for (int i = 0; i < 4; ++i)
        {
            // The first two fields end at a colon, the third at a colon or semicolon, and the last
            // at the end of the text. A surplus separator therefore lands in the last field: in
            // 1:2:3:4:5 that field is "4:5", which is refused below.
            const auto end = i < 2 ? text.find (':', from) : i == 2 ? text.find_first_of (":;", from) : text.size();

            if (end == std::string::npos)
                return false;

            const auto field = text.substr (from, end - from);

            // With one or two digits assured, parseDigits can't return -1 in the line that stores
            // the field.
            if (field.size() > 2 || !isDigits (field))
                return false;

            values[i] = static_cast<int32_t> (parseDigits (field));
            from = end + 1;
        }

        t = {values[0], values[1], values[2], values[3]};
        return true;
    }

    /** Why the minutes, seconds or frames of a timecode are out of range at
        the format's rate, or do not exist in drop-frame; empty when they are fine.
    */
    juce::String fieldFault (const Timecode& t, const TimecodeFormat& format)
    {
        const auto fps = framesPerSecondCount (format.rate);

        // The ranges are tested before the drop-frame rule, so that rule sees only fields that are
        // in range. Hours are left to the callers because a start and a duration have different
        // limits.
        if (t.minutes > 59)
            return "minutes must be 00 ... 59";
        if (t.seconds > 59)
            return "seconds must be 00 ... 59";
        if (t.frames >= fps)
            return "frames must be 00 ... " + juce::String (fps - 1) + " at " + frameRateName (format.rate) +
                   " fps (--fps chooses the frame rate)";
        // Hours are passed as 0 since the dropped numbers depend on the minute alone: 00:01:00:00
        // and 07:01:00:00 are both left out, 00:10:00:00 exists.
        if (isDroppedTimecode ({0, t.minutes, t.seconds, t.frames}, format))
            return dropFrameRule;
        return {};
    }

    /** A semicolon before the frames marks drop-frame timecode; elsewhere it is a mistake worth naming. */
    juce::String semicolonFault (const std::string& text, const TimecodeFormat& format)
    {
        // The rule works one way only: a semicolon without drop-frame is refused, but drop-frame
        // times may be written with a colon.
        if (text.find (';') != std::string::npos && !format.usesDropFrame())
            return "';' marks drop-frame timecode: write HH:MM:SS:FF, or add --fps 29.97 --drop-frame";
        return {};
    }

    juce::Result parseStart (const std::string& text, const TimecodeFormat& format, Timecode& start)
    {
        // Checks go into a local timecode, and start is written only once all of them pass. format
        // must already have its final rate and drop-frame setting.
        Timecode t;

        if (!splitTimecode (text, t))
            return juce::Result::fail ("invalid start time " + quotedText (text) + ": expected HH:MM:SS:FF, " +
                                       startRange (format));

        auto fault = semicolonFault (text, format);

        // Each further check runs only while no fault is found, so the message names the first
        // one. The limit of 23 hours stands here and not in fieldFault because a duration may
        // reach 24 hours.
        if (fault.isEmpty() && t.hours > 23)
            fault = "hours must be 00 ... 23";

        if (fault.isEmpty())
            fault = fieldFault (t, format);

        if (fault.isNotEmpty())
            return juce::Result::fail ("invalid start time " + quotedText (text) + ": " + fault +
                                       " (valid start times at " + describeTimecodeFormat (format) + " are " +
                                       startRange (format) + ")");

        start = t;
        return juce::Result::ok();
    }

    juce::Result parseDuration (const std::string& text, const TimecodeFormat& format, int64_t& duration)
    {
        const auto invalid = [&text] (const juce::String& why)
        { return juce::Result::fail ("invalid duration " + quotedText (text) + ": " + why); };

        const auto range = durationRange (format);
        // A plain number is tried first: 250 means 250 frames, while 00:00:10:00 gives -1 because
        // of its colons and is read as a timecode below. 0 passes here and is refused by the range
        // check at the end.
        int64_t frames = parseDigits (text);

        if (frames < 0)
        {
            Timecode t;

            if (!splitTimecode (text, t))
            {
                // A text with a leading minus is answered with the valid range, as its writer most
                // likely needs that more than the notation.
                if (!text.empty() && text.front() == '-')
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
            // At 25 fps an hour is 90000 frames, so 24:00:00:00 gives 2160000, exactly a day, and
            // 24:00:00:01 is one too many. Multiplying also holds in drop-frame, where each hour
            // has the same 107892 frames, because the pattern of dropped numbers repeats every ten
            // minutes.
            frames = t.hours * framesPerHour + frameNumberFromTimecode ({0, t.minutes, t.seconds, t.frames}, format);
        }

        // Both notations meet here, so 0, 00:00:00:00 and anything above a day get the same
        // message.
        if (frames < 1 || frames > framesPerDay (format))
            return invalid ("must be " + range + " at " + describeTimecodeFormat (format));

        duration = frames;
        return juce::Result::ok();
    }

    juce::Result parseRate (const std::string& text, int& rate)
    {
        const auto v = parseDigits (text);

        // The -1 for text that is no number lies below the lowest rate, so this one test refuses
        // 44.1k as well as 7999.
        if (v < RenderSettings::lowestSampleRate || v > RenderSettings::highestSampleRate)
            return juce::Result::fail ("invalid sample rate " + quotedText (text) + ": must be a whole number of Hz, " +
                                       rateRange);

        rate = static_cast<int> (v);
        return juce::Result::ok();
    }

    juce::Result parseChannels (const std::string& text, int& channels)
    {
        // The text is compared as written, so 01 or +1 is refused although it would read as a
        // valid number.
        if (text != "1" && text != "2")
            return juce::Result::fail ("invalid channel count " + quotedText (text) + ": must be 1 or 2");

        channels = text == "1" ? 1 : 2;
        return juce::Result::ok();
    }

    juce::Result parseFormat (const std::string& text, SampleFormat& format)
    {
        // Only these exact spellings count, and format stays unchanged on failure. Plain 32 gets
        // its own message because it could be meant as integer or as float.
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
        // An empty value comes from --output= with nothing after the sign. It has to stop here,
        // because finishRender takes an empty path to mean that the option was not given.
        if (text.empty())
            return juce::Result::fail ("the output file name is empty: give a file name, or - for standard output");

        path = text;
        return juce::Result::ok();
    }

    /** check's --channel: counted from 1; how many the file has is known only once it is open. */
    juce::Result parseCheckChannel (const std::string& text, int& channel)
    {
        const auto v = parseDigits (text);

        // Catches 0 and the -1 for text that is no number. The upper limit matches the five digits
        // that parseChannel in CheckCommandLine.cpp allows.
        if (v < 1 || v > 99999)
            return juce::Result::fail ("invalid channel " + quotedText (text) + ": channels are counted from 1");

        channel = static_cast<int> (v);
        return juce::Result::ok();
    }

    //==============================================================================
    /** What the options ask for, as far as each can tell alone. render reads
        the start and the duration once every option is in, as their range
        depends on --fps and --drop-frame wherever those stand.
    */
    struct Request
    {
        CommandLine result;
        std::string startText, durationText;
        // The flags record that an option was given, which the text alone can't show: --start=
        // gives an empty text that must be refused, while a missing --start keeps the default.
        bool startGiven = false, durationGiven = false;
        bool dropFrame = false, userBitsGiven = false, dateGiven = false;
    };

    /** One option of a command: its names, whether it takes a value, and what
        it does with it. A switch (no value) gets an empty string.
    */
    struct Option
    {
        const char* longName;  // without the two dashes
        char shortName;        // 0 for none
        const char* valueHint; // what the value is, for messages; nullptr for a switch
        // A plain function pointer, so the lambdas in the tables can't capture anything and reach
        // the settings through the Request they are handed.
        juce::Result (*apply) (const std::string& value, Request&);

        bool takesValue() const noexcept { return valueHint != nullptr; }
        juce::String name() const { return "--" + juce::String (longName); }
    };

    // Fills the apply slot of the two options below. splitArguments sets those aside as
    // information and keeps them out of the list that applyOptions walks through.
    juce::Result noEffect (const std::string&, Request&) { return juce::Result::ok(); }

    // Understood everywhere; they win over any other argument.
    const Option helpOption{"help", 'h', nullptr, noEffect};
    // This option and helpOption are recognised by their address, not their name, so code has to
    // pass them on by pointer or reference; a copy would not be recognised.
    const Option versionOption{"version", 'V', nullptr, noEffect};

    // Entries fill the members of Option in order. The address of an entry serves as its identity
    // when options are matched and when repeats are looked for, so the table must stay in place
    // while split arguments refer to it.
    const Option renderOptions[] = {
        {"start", 's', "a start time HH:MM:SS:FF",
         [] (const std::string& v, Request& r)
         {
             // Only the text is kept, as 10:00:00:29 can't be judged before it is known whether
             // --fps 30 follows.
             r.startText = v;
             r.startGiven = true;
             return juce::Result::ok();
         }},
        {"duration", 'd', "a duration HH:MM:SS:FF or a number of frames",
         [] (const std::string& v, Request& r)
         {
             r.durationText = v;
             r.durationGiven = true;
             return juce::Result::ok();
         }},
        {"fps", 0, "a frame rate: 23.976, 24, 25, 29.97 or 30",
         [] (const std::string& v, Request& r)
         { return parseFrameRateOption (v, r.result.settings.frameFormat.timecode.rate); }},
        {"drop-frame", 0, nullptr,
         [] (const std::string&, Request& r)
         {
             // Records the wish alone. The rate it depends on may come later on the command line,
             // so finishRender checks the pair and sets the format.
             r.dropFrame = true;
             return juce::Result::ok();
         }},
        {"user-bits", 0, "eight hexadecimal digits",
         [] (const std::string& v, Request& r)
         {
             // --user-bits and --date write to the same userBits field, so the later one would
             // silently replace the earlier. The two flags let finishRender refuse the pair.
             r.userBitsGiven = true;
             return parseUserBitsOption (v, r.result.settings.frameFormat.userBits);
         }},
        {"date", 0, "a date YYYY-MM-DD",
         [] (const std::string& v, Request& r)
         {
             r.dateGiven = true;
             // The date is read into a local first, so the user bits and the flag that marks them
             // as a date change together, and only for a valid date.
             CalendarDate date;

             if (const auto parsed = parseDateOption (v, date); parsed.failed())
                 return parsed;

             r.result.settings.frameFormat.userBits = userBitsFromDate (date);
             r.result.settings.frameFormat.userBitsHoldDate = true;
             return juce::Result::ok();
         }},
        {"rate", 'r', "a sample rate in Hz",
         [] (const std::string& v, Request& r) { return parseRate (v, r.result.settings.sampleRate); }},
        {"channels", 'c', "1 or 2",
         [] (const std::string& v, Request& r) { return parseChannels (v, r.result.settings.numChannels); }},
        {"bits", 'b', "16, 24 or 32f",
         [] (const std::string& v, Request& r) { return parseFormat (v, r.result.settings.format); }},
        {"output", 'o', "a file name, or - for standard output",
         [] (const std::string& v, Request& r) { return parseOutput (v, r.result.settings.outputPath); }},
        {"force", 'f', nullptr,
         [] (const std::string&, Request& r)
         {
             r.result.settings.replaceExisting = true;
             return juce::Result::ok();
         }},
    };

    // These share the Request type with render but touch only result.check, so the render settings
    // keep their defaults.
    const Option checkOptions[] = {
        {"channel", 0, "a channel number, counted from 1",
         [] (const std::string& v, Request& r) { return parseCheckChannel (v, r.result.check.channel); }},
        {"json", 0, nullptr,
         [] (const std::string&, Request& r)
         {
             r.result.check.json = true;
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
            // Points into the command's option table and is compared by address later.
            const Option* option;
            std::string value;
        };

        std::vector<Occurrence> options;
        std::vector<std::string> operands;
        const Option* information = nullptr; // the first --help or --version
        juce::String error;                  // the first argument that is not understood

        void fail (const juce::String& message)
        {
            // Only the first message is kept, and splitting goes on after it. That way a --help
            // further along is still found.
            if (error.isEmpty())
                error = message;
        }
    };

    // Sorts the arguments from first on without judging any value. A wrong argument is noted but
    // doesn't end the loop. The result points into options, so these must outlive it. It is a
    // template so that tables of different lengths and an empty vector can be passed alike.
    template <typename Options>
    SplitArguments splitArguments (const std::vector<std::string>& args, size_t first, const Options& options)
    {
        SplitArguments result;

        const auto findLong = [&options] (const std::string& name) -> const Option*
        {
            // Help and version are looked up before the command's own table, so an entry there
            // with the same name would have no effect.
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

            // A short name of 0 marks an option that has just a long name, such as --fps, and is
            // left out of the match.
            for (const auto& o : options)
                if (o.shortName != 0 && name == o.shortName)
                    return &o;

            return nullptr;
        };

        const auto add = [&result] (const Option* option, std::string value)
        {
            // The first of the two wins: --version --help shows the version. Neither enters the
            // options list, so repeating them is no error.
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
                // Everything after the two dashes is an operand, even if it starts with a dash.
                // The + 1 skips the dashes themselves, and when they come last the range is empty.
                result.operands.insert (result.operands.end(), args.begin() + static_cast<std::ptrdiff_t> (i) + 1,
                                        args.end());
                break;
            }

            // rfind with position 0 can match only at the start, so this tests for the prefix
            // without searching the rest of the text.
            if (arg.rfind ("--", 0) == 0)
            {
                const auto equals = arg.find ('=');
                // The position of the sign counts from the start of the argument, so the two
                // dashes are taken off: in --rate=44100 it is 6, which gives the 4 letters of
                // "rate".
                const auto name = arg.substr (2, equals == std::string::npos ? std::string::npos : equals - 2);
                const auto* option = findLong (name);

                if (option == nullptr)
                {
                    // The message shows the name without its value. A value in the next argument
                    // isn't skipped and becomes an operand, but this error is reported before
                    // operands are looked at.
                    result.fail ("unknown option " + quotedText (arg.substr (0, equals)));
                    continue;
                }

                if (equals != std::string::npos)
                {
                    // The value is whatever follows the first equals sign, even if that is
                    // nothing: --output= passes on an empty text and doesn't take the next
                    // argument.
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
                    // The next argument is taken even when it starts with a dash. This lets
                    // --output - name standard output, and --duration -5 reach parseDuration,
                    // which answers with the valid range.
                    add (option, args[++i]);
                }
                else
                {
                    result.fail (option->name() + " needs a value: " + option->valueHint);
                }

                continue;
            }

            // A single dash counts as an operand, which is how check receives the name for
            // standard input. So does an empty argument, which each command then refuses in its
            // own words.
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
                // In -fo ltc.wav, f is a switch and the loop moves on to o, which has nothing left
                // in the bundle and takes ltc.wav. In -r44100, r takes 44100 at once.
                const auto* option = findShort (arg[k]);

                if (option == nullptr)
                {
                    // The whole argument is added to the message only when it holds more than one
                    // letter, where the reader needs to see which bundle is meant.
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

                // The value has used up the rest of the bundle, so its characters must not be read
                // as further options.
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

    // Takes the option by reference because it is told apart by address; it has to be helpOption
    // or versionOption itself.
    CommandLine information (const Option& option)
    {
        CommandLine result;
        result.action = &option == &helpOption ? CommandLine::Action::showHelp : CommandLine::Action::showVersion;
        return result;
    }

    /** Applies each option in the order given; each may be given once. */
    juce::Result applyOptions (const SplitArguments& split, Request& request)
    {
        // Holds the table entries already applied. -r and --rate lead to the same entry, so giving
        // both counts as a repeat.
        std::vector<const Option*> seen;

        for (const auto& occurrence : split.options)
        {
            const auto* option = occurrence.option;

            if (std::find (seen.begin(), seen.end(), option) != seen.end())
                return juce::Result::fail (option->name() + " is given twice; give each option once");

            seen.push_back (option);

            // Stops at the first value that is refused. The request may then be partly filled,
            // which does no harm as settleOptions returns a failure instead of using it.
            if (const auto applied = option->apply (occurrence.value, request); applied.failed())
                return applied;
        }

        return juce::Result::ok();
    }

    /** Checks what only the options together can tell, then reads the start and the duration. */
    CommandLine finishRender (Request& request)
    {
        // The order below matters: the drop-frame setting goes into format first, because the
        // start and the duration are read and their ranges worded by it. Both names are
        // references, so changes land in the request's result.
        auto& settings = request.result.settings;
        auto& format = settings.frameFormat.timecode;

        if (request.dropFrame)
        {
            // The rate has its final value by now, whichever side of --drop-frame the --fps stood
            // on. Without --fps the default rate remains and the combination is refused.
            if (format.rate != FrameRate::fps29_97)
                return failure ("--drop-frame needs --fps 29.97: " + frameRateName (format.rate) +
                                " fps timecode counts every frame");

            format.dropFrame = true;
        }

        if (request.userBitsGiven && request.dateGiven)
            return failure ("--user-bits and --date both fill the user bits: give one of them");

        // Without --start the time already in settings stands. A given but empty text is still
        // read, and refused.
        if (request.startGiven)
            if (const auto parsed = parseStart (request.startText, format, settings.start); parsed.failed())
                return failure (parsed.getErrorMessage());

        // Both are required.
        if (!request.durationGiven)
            return failure ("render needs --duration: " + durationRange (format));

        if (const auto parsed = parseDuration (request.durationText, format, settings.durationFrames); parsed.failed())
            return failure (parsed.getErrorMessage());

        // An empty path can only mean that --output was missing, since parseOutput turns away an
        // empty value.
        if (settings.outputPath.empty())
            return failure ("render needs an output file: -o FILE, or -o - for standard output");

        // The action is set last, so a result that says render has passed every check above.
        request.result.action = CommandLine::Action::render;
        return request.result;
    }

    /** What a command's options settle before its operands are looked at:
        --help or --version, or an error. Otherwise nothing, with the options
        applied to the request.
    */
    std::optional<CommandLine> settleOptions (const SplitArguments& split, Request& request)
    {
        // Help and version come before any error, so render --bogus --help shows the help.
        // Arguments that were not understood come next, and only then are values read.
        if (split.information != nullptr)
            return information (*split.information);

        if (split.error.isNotEmpty())
            return failure (split.error);

        if (const auto applied = applyOptions (split, request); applied.failed())
            return failure (applied.getErrorMessage());

        return std::nullopt;
    }

    CommandLine parseRender (const std::vector<std::string>& args)
    {
        // Starts at 1 because args[0] is the command's own name.
        const auto split = splitArguments (args, 1, renderOptions);
        Request request;

        if (auto settled = settleOptions (split, request))
            return *settled;

        // Operands are looked at after the options, so a wrong value is reported before a stray
        // argument. A bare ltc.wav ends up here, hence the hint about -o.
        if (!split.operands.empty())
            return failure ("unexpected argument " + quotedText (split.operands.front()) +
                            "; give the output file with -o, and values after their option");

        return finishRender (request);
    }

    CommandLine parseCheck (const std::vector<std::string>& args)
    {
        const auto split = splitArguments (args, 1, checkOptions);
        Request request;

        if (auto settled = settleOptions (split, request))
            return *settled;

        const auto& files = split.operands;

        if (files.empty())
            return failure ("check needs a file: " + programName + " check FILE, or - for standard input");

        if (files.size() > 1)
            return failure ("check reads one file at a time; " + quotedText (files[1]) + " is a second one");

        // An empty name can come from a quoted shell variable that isn't set. It gets its own
        // message because the argument was given, unlike in the case above.
        if (files.front().empty())
            return failure ("the file name is empty: give a WAV file, or - for standard input");

        request.result.action = CommandLine::Action::check;
        request.result.check.inputPath = files.front();
        return request.result;
    }

    struct Command
    {
        const char* name;
        CommandLine (*parse) (const std::vector<std::string>& args); // args[0] is the command's name
    };

    // An entry here makes a command known to parseCommandLine and to the messages from
    // commandNames. The help text is written by hand and needs its own change.
    const Command commands[] = {
        {"render", parseRender},
        {"check", parseCheck},
    };

    // Lists the commands in words for error messages. With the table above it gives "the commands
    // are 'render' and 'check'".
    juce::String commandNames()
    {
        juce::StringArray names;

        for (const auto& command : commands)
            names.add ("'" + juce::String (command.name) + "'");

        if (names.size() == 1)
            return "the command is " + names[0];

        // The last name is taken off the list so that it can follow "and" while the others are
        // joined with commas.
        const auto last = names[names.size() - 1];
        names.removeRange (names.size() - 1, 1);
        return "the commands are " + names.joinIntoString (", ") + " and " + last;
    }
} // namespace

CommandLine parseCommandLine (const std::vector<std::string>& args)
{
    if (args.empty())
        return failure ("no command given; " + commandNames());

    // The name must match exactly and stand first. From here on the command's own parser decides
    // everything, including what --help after it means.
    for (const auto& command : commands)
        if (args[0] == command.name)
            return command.parse (args);

    // Before or without a known command only --help and --version mean anything.
    const auto split = splitArguments (args, args[0].rfind ('-', 0) == 0 ? 0 : 1, std::vector<Option>{});

    // With an option in first place the split starts there, and otherwise after the unknown word,
    // so both --help alone and nonsense --help show the help. Other errors from this split are
    // ignored in favour of the messages below.
    if (split.information != nullptr)
        return information (*split.information);

    // Covers options written before the command, such as --fps 25 render. A single dash is no
    // option and is reported as an unknown command.
    if (args[0].size() > 1 && args[0].front() == '-')
        return failure ("the command comes first: " + programName + " render [options], or " + programName +
                        " check FILE");

    return failure ("unknown command " + quotedText (args[0]) + "; " + commandNames());
}

juce::String versionText() { return programName + " " + TOVI_LTC_VERSION; }

// The numbers in this text are typed in, unlike those in the error messages, which are built from
// RenderSettings and the format. When a range or a default changes, the text has to be changed by
// hand.
juce::String helpText()
{
    // The version text starts the first line. In a raw string the backslash at the end of the
    // render example is printed as it stands, and line breaks and spaces reach the reader exactly
    // as written here.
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
      --fps RATE           frame rate: 23.976, 24, 25, 29.97 or 30 (default 25)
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
  -f, --force              replace FILE if it exists, as the shell's > would: the new
                           file keeps the old one's permissions (and owner, where the
                           system allows it); a symbolic link is kept and the file it
                           points to is replaced; a file you may not write is refused
  -h, --help               show this text
  -V, --version            show the version

The start and the duration must exist at the chosen rate: 05:00:00:29 is a time at 30
fps but not at 25, and 00:01:00:00 does not exist in drop-frame. LTC runs at 80 bits a
frame, so 2000 bits per second at 25 fps and 2397.6 at 29.97. The file holds duration x
rate / frame rate samples per channel (frame rate 30000/1001 at 29.97), rounded to a
whole sample, halves up. The signal is a square wave of amplitude 0.5 (-6 dBFS),
starting with +0.5. Integer formats store a sample x as x * 2^(N-1) rounded to the
nearest integer, halves away from zero, limited to the N-bit range: +0.5 is 16384 in 16
bits and 4194304 in 24 bits, -0.5 the negatives of these. Files larger than 4 GiB are
written as RF64.

FILE appears only when it is complete: the samples go to a hidden temporary file in the
folder FILE is written to, which is renamed at the end. The temporary file is removed on
any failure or interruption: on every signal that ends the program, though not on SIGKILL
or a power cut. On a terminal a progress line shows on standard error for renders longer
than a second.

Options of check:
  FILE                     a WAV or RF64 file, 16, 24 or 32-bit integer or 32-bit float;
                           - reads it from standard input
      --channel N          the channel that carries the LTC, counted from 1 (default 1)
      --json               print the report as JSON

check finds the frame rate, the first and last timecode, the number of frames, the
drop-frame flag, the user bits or date, the peak level and the polarity, and lists
every break in the timecode (a jump, a repeated or missing frame, a dropout of the
signal) with its place in the file as a sample and a time. It also says how far the
frames start from an ideal clock at the frame rate, in samples. It reads LTC with an
offset, clicks, hum or noise, through filters, and played backwards, which it reports.

Values follow their option as the next argument, after '=' (--rate=44100) or right
after a short option (-r44100); switches may be bundled (-fo ltc.wav). Each option may
be given once; '--' ends the options, so that 'tovi-ltc check -- -take1.wav' reads a
file whose name starts with '-'.

Exit status of render: 0 done, 1 the file (or, for --help and --version, standard
output) could not be written, 2 the command line is invalid; a signal ends the program
as it would any other, after the temporary file is removed. Exit status of check: 0 the
timecode is continuous, 1 it is not (or there is none, or data the header does not
account for follows the samples), 2 the command line is invalid, the file cannot be
read as WAV or the report cannot be written.

Examples:
  tovi-ltc render --start 10:00:00:00 --duration 00:05:00:00 --rate 48000 -o ltc.wav
  tovi-ltc render --fps 29.97 --drop-frame --start '00:59:50;00' --duration '00:10:00;00' \
      --date 2024-03-15 -o df.wav
  tovi-ltc check ltc.wav
)";
}
