# The standalone application: JUCE's standalone wrapper classes, set up and
# completed by an application class of our own.
tovi_add_sources (
    app/AudioDeviceReconnector.cpp
    app/QuitSignalWatcher.cpp
    app/SettingsFile.cpp
    app/StandaloneSettings.cpp
    app/StandaloneWindow.cpp
    app/StandaloneApplication.cpp)

# Public, so that the Standalone wrapper target leaves out JUCE's own
# application class and starts ours through juce_CreateApplication.
target_compile_definitions (ToviLtcGenerator PUBLIC JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

# JUCE opens libX11 at run time and closes it at the end. LeakSanitizer then
# finds the library's own allocations with nothing left pointing at them, the
# library's data being gone, and reports them as leaks. Linked in, it stays.
if (TOVI_SANITIZERS MATCHES "address" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package (X11 REQUIRED)
    target_link_options (ToviLtcGenerator_Standalone PRIVATE "LINKER:--no-as-needed")
    target_link_libraries (ToviLtcGenerator_Standalone PRIVATE X11::X11)
endif()
