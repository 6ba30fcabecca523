#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace editortest
{
    /** Compares a picture pixel for pixel with the committed golden picture of
        that name (tests/editor/golden/NAME.png), which was looked at with care
        when it was made. The picture goes into the build folder's pictures/
        either way; on a difference so does NAME-diff.png, which shows the
        differing pixels in magenta over a dimmed copy of the golden one, and
        the failure names the first of them.

        With TOVI_REMAKE_GOLDEN_PICTURES set in the environment the picture
        replaces the golden one instead, and what changed is printed
        (scripts/remake-editor-pictures.sh).
    */
    testing::AssertionResult matchesGoldenPicture (const juce::Image& picture, const juce::String& name);
} // namespace editortest
