// Pictures of the window in its main states, written into the build folder
// (tests/editor/pictures) for people to look at.

#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
    TEST (EditorPictures, MainStates)
    {
        {
            EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
            rig.openEditor();
            rig.tick();
            savePicture (snapshot (*rig.editor), "idle");
        }

        {
            EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
            rig.setPointIn ({ 13, 30, 0, 0 });
            rig.setParameter (ParamIds::run, 1.0f);
            rig.processBlock();
            rig.processor.displayFrameNumber.store ((13 * 3600 + 30 * 60 + 42) * 25 + 17);
            rig.openEditor();
            rig.tick();
            savePicture (snapshot (*rig.editor), "running");
        }

        {
            EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_Standalone);
            const Timecode saved[] = { { 1, 0, 0, 0 }, { 9, 45, 30, 12 }, { 13, 30, 0, 0 }, { 23, 59, 59, 24 } };
            const int numbers[] = { 1, 3, 4, 6 };

            for (size_t i = 0; i < 4; ++i)
            {
                rig.setPointIn (saved[i]);
                rig.processor.savePointInToPreset (numbers[i]);
            }

            rig.setPointIn ({ 5, 0, 0, 0 });
            rig.setParameter (ParamIds::preset, 4.0f);
            rig.openEditor();
            click (*rig.parts.presets);
            rig.tick();
            savePicture (snapshot (*rig.editor), "presets");
        }

        {
            EditorRig rig (48000.0, juce::AudioProcessor::wrapperType_VST3);
            rig.setParameter (ParamIds::rateExpect, 1.0f);
            rig.openEditor();
            rig.tick();
            savePicture (snapshot (*rig.editor), "rate-warning");
        }

        EXPECT_TRUE (juce::File (TOVI_EDITOR_PICTURE_DIR).getChildFile ("presets.png").existsAsFile());
    }
} // namespace
