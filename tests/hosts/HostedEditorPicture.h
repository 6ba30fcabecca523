#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

/** The editor's own picture of a fresh processor, drawn without a display: the
    processor made under the given wrapper and prepared at the host's rate, as a
    host does before it asks for the window, and the window refreshed once.
*/
juce::Image headlessEditorPicture (juce::AudioProcessor::WrapperType, double sampleRate, int blockSize);

/** Whether what a host's window shows is the headless picture, pixel for pixel
    in red, green and blue (the X server keeps no alpha). Both pictures go into
    the build folder's pictures/ as NAME.png and NAME-expected.png; on a
    difference so does NAME-diff.png, the differing pixels in magenta over a
    dimmed copy of the expected picture, and the failure names the first ones.
*/
testing::AssertionResult showsTheSamePixels (const juce::Image& shown, const juce::Image& expected,
                                             const juce::String& name);

/** The number of pixels whose red, green or blue differ; every pixel when the
    sizes differ.
*/
int countDifferingPixels (const juce::Image& shown, const juce::Image& expected);
