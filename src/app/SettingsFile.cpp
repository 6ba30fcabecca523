#include "SettingsFile.h"

#include "files/AtomicFileWrite.h"

namespace
{
    juce::PropertiesFile::Options neverWrittenByJuce (juce::PropertiesFile::Options options)
    {
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        return options;
    }
} // namespace

SettingsFile::SettingsFile (const Options& settingsOptions)
    : PropertiesFile (neverWrittenByJuce (settingsOptions)),
      millisecondsBeforeWriting (settingsOptions.millisecondsBeforeSaving)
{
}

SettingsFile::~SettingsFile() { delayedWrite.stopTimer(); }

juce::Result SettingsFile::writeIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    delayedWrite.stopTimer();

    if (!needsToBeSaved())
        return juce::Result::ok();

    const auto& target = getFile();

    if (const auto folder = target.getParentDirectory().createDirectory(); folder.failed())
        return folder;

    // The file format of PropertiesFile: a VALUE element with name and val
    // for each key, under the root PROPERTIES.
    const auto text = createXml ("PROPERTIES")->toString();
    const auto written = replaceFileContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (written.wasOk())
        setNeedsToBeSaved (false);

    return written;
}

void SettingsFile::propertyChanged()
{
    PropertiesFile::propertyChanged(); // tells listeners, and marks the file to be written

    if (millisecondsBeforeWriting == 0)
        writeIfNeeded();
    else if (millisecondsBeforeWriting > 0)
        delayedWrite.startTimer (millisecondsBeforeWriting);
}

void SettingsFile::DelayedWrite::timerCallback() { owner.writeIfNeeded(); }
