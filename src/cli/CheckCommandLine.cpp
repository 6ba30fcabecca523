/*
 * Reads check's arguments in one pass from left to right and stops at the first one it can't
 * accept. Values go into settings as they are met, so after a failure settings may hold part of
 * the command line. A repeated --channel or --json is accepted, the last channel winning, while a
 * second file name is refused.
 */
#include "CheckCommandLine.h"

namespace
{
    juce::String quoted (const juce::String& text) { return "'" + text + "'"; }

    juce::Result parseChannel (const juce::String& text, int& channel)
    {
        // Five digits at most keep getIntValue well inside the range of int: 99999 passes, 100000
        // fails by its length, and 0 or 000 fails the last test.
        if (text.isEmpty() || text.length() > 5 || !text.containsOnly ("0123456789") || text.getIntValue() < 1)
            return juce::Result::fail ("invalid channel " + quoted (text) + ": channels are counted from 1");

        channel = text.getIntValue();
        return juce::Result::ok();
    }
} // namespace

juce::Result parseCheckArguments (const std::vector<juce::String>& args, size_t first, CheckSettings& settings)
{
    bool haveInput = false;

    for (size_t i = first; i < args.size(); ++i)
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

        if (name == "--json")
        {
            if (hasInlineValue)
                return juce::Result::fail ("'--json' takes no value");

            settings.json = true;
            continue;
        }

        if (name == "--channel")
        {
            if (!hasInlineValue)
            {
                if (i + 1 >= args.size())
                    return juce::Result::fail ("--channel needs a value: a channel number, counted from 1");

                // The next argument is the value whatever it looks like: --channel --json fails
                // with the invalid channel '--json'. The increment keeps the loop from reading it
                // a second time.
                value = args[++i];
            }

            if (const auto parsed = parseChannel (value, settings.channel); parsed.failed())
                return parsed;

            continue;
        }

        if (name.startsWithChar ('-') && name != "-")
            return juce::Result::fail ("unknown option " + quoted (args[i]) + " of check");

        if (haveInput)
            return juce::Result::fail ("check reads one file at a time; " + quoted (args[i]) + " is a second one");

        if (name.isEmpty())
            return juce::Result::fail ("the file name is empty: give a WAV file, or - for standard input");

        settings.inputPath = args[i].toStdString();
        haveInput = true;
    }

    if (!haveInput)
        return juce::Result::fail ("check needs a file: tovi-ltc check FILE, or - for standard input");

    return juce::Result::ok();
}
