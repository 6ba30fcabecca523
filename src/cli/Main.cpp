#include "CheckCommand.h"
#include "CommandLine.h"
#include "LtcWavRendering.h"
#include "OutputFile.h"
#include "ProgressLine.h"

#include <cstdio>
#include <unistd.h>

namespace
{
    void printTo (std::FILE* stream, const juce::String& text)
    {
        std::fputs (text.toRawUTF8(), stream);
        std::fflush (stream);
    }

    void printError (const juce::String& message)
    {
        printTo (stderr, "tovi-ltc: " + message + "\n");
    }

    int render (const RenderSettings& settings)
    {
        OutputFile output;

        if (const auto opened = output.open (settings.outputPath, settings.replaceExisting); opened.failed())
        {
            printError (opened.getErrorMessage());
            return ExitCode::cannotWrite;
        }

        std::unique_ptr<ProgressLine> progressLine;

        if (::isatty (STDERR_FILENO) != 0)
        {
            const auto fps = framesPerSecondCount (settings.frameFormat.timecode.rate);
            progressLine = std::make_unique<ProgressLine> (
                "rendering", settings.durationFrames,
                [fps] (int64_t frames) { return ProgressLine::formatFrames (frames, fps); },
                [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; },
                [] (const juce::String& text) { printTo (stderr, text); });
        }

        auto result = renderLtcWav (
            settings, [&output] (const uint8_t* data, size_t numBytes) { return output.write (data, numBytes); },
            [&progressLine] (int64_t framesDone)
            {
                if (progressLine != nullptr)
                    progressLine->update (framesDone);
            });

        if (result.wasOk())
            result = output.commit();

        if (result.failed())
        {
            output.discard();

            if (progressLine != nullptr)
                progressLine->abandon();

            printError (result.getErrorMessage());
            return ExitCode::cannotWrite;
        }

        if (progressLine != nullptr)
            progressLine->finish();

        return ExitCode::success;
    }
}

int main (int argc, char* argv[])
{
    std::vector<juce::String> args;

    for (int i = 1; i < argc; ++i)
        args.push_back (juce::String::fromUTF8 (argv[i]));

    const auto commandLine = parseCommandLine (args);

    switch (commandLine.action)
    {
        case CommandLine::Action::showHelp:
            printTo (stdout, helpText());
            return ExitCode::success;

        case CommandLine::Action::showVersion:
            printTo (stdout, versionText() + "\n");
            return ExitCode::success;

        case CommandLine::Action::render:
            return render (commandLine.settings);

        case CommandLine::Action::check:
            return runCheckCommand (commandLine.check,
                                    {[] (const juce::String& text) { printTo (stdout, text); }, printError,
                                     [] (const juce::String& text) { printTo (stderr, text); },
                                     ::isatty (STDERR_FILENO) != 0});

        case CommandLine::Action::fail:
            break;
    }

    printError (commandLine.error);
    printTo (stderr, "Try 'tovi-ltc --help' for more information.\n");
    return ExitCode::badCommandLine;
}
