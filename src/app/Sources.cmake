# The standalone application: JUCE's standalone wrapper classes, set up and
# completed by an application class of our own.
tovi_add_sources (
    app/QuitSignalWatcher.cpp
    app/StandaloneSettings.cpp
    app/StandaloneWindow.cpp
    app/StandaloneApplication.cpp)

# Public, so that the Standalone wrapper target leaves out JUCE's own
# application class and starts ours through juce_CreateApplication.
target_compile_definitions (ToviLtcGenerator PUBLIC JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
