/*
 * Turns the command line into one action and that action's result into the exit code. A render
 * sends its samples through renderLtcWav() into an OutputFile, which gives a named file its final
 * name only in commit(), once every byte is written. Errors and progress go to standard error, so
 * that they never mix with a WAV sent to standard output.
 */
#include "CheckCommand.h"
#include "CommandLine.h"
#include "LtcWavRendering.h"
#include "OutputFile.h"
#include "ProgressLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
    /** False when the text could not be written, with errno telling why. */
    bool printTo (std::FILE* stream, const juce::String& text)
    {
        // Cleared so that an error left by an earlier call is not taken for this one's;
        // printInformation() reads a 0 as EIO.
        errno = 0;
        const bool written = std::fputs (text.toRawUTF8(), stream) >= 0;
        // Buffered text may meet a full disk only when flushed, so the flush comes first and runs
        // even if fputs() failed.
        return std::fflush (stream) == 0 && written && std::ferror (stream) == 0;
    }

    void printError (const juce::String& message)
    {
        // The result is dropped: with standard error gone there is nowhere left to complain.
        printTo (stderr, "tovi-ltc: " + message + "\n");
    }

    /** Prints --help or --version; a full disk or a closed pipe is an error, not success. */
    int printInformation (const juce::String& text)
    {
        if (printTo (stdout, text))
            return ExitCode::success;

        const auto error = errno != 0 ? errno : EIO;
        printError ("cannot write standard output: " + juce::String (std::strerror (error)));
        return ExitCode::cannotWrite;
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

        // Only a terminal gets the progress line; without one the pointer stays null and each use
        // below checks it.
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

        // A partial render is never committed, and a commit that fails takes the same way out as a
        // failed write.
        if (result.wasOk())
            result = output.commit();

        if (result.failed())
        {
            // Removes the temporary file, so a file already under the target name stays as it was.
            // On standard output it does nothing: bytes sent cannot be taken back.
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
    // As the bytes came: file names need not be UTF-8.
    const std::vector<std::string> args (argv + 1, argv + argc);

    const auto commandLine = parseCommandLine (args);

    switch (commandLine.action)
    {
        case CommandLine::Action::showHelp:
            return printInformation (helpText());

        case CommandLine::Action::showVersion:
            return printInformation (versionText() + "\n");

        case CommandLine::Action::render:
            return render (commandLine.settings);

        case CommandLine::Action::check:
            // Only the printer for standard output hands back whether it worked; a lost progress
            // text is ignored.
            return runCheckCommand (commandLine.check,
                                    {[] (const juce::String& text) { return printTo (stdout, text); }, printError,
                                     [] (const juce::String& text) { printTo (stderr, text); },
                                     ::isatty (STDERR_FILENO) != 0});

        case CommandLine::Action::fail:
            // The other actions have returned, so only a command line that failed to parse gets
            // past the switch.
            break;
    }

    printError (commandLine.error);
    printTo (stderr, "Try 'tovi-ltc --help' for more information.\n");
    return ExitCode::badCommandLine;
}
