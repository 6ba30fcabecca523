# JUCE's CMake modules are INTERFACE libraries that carry their own sources:
# every target that links one compiles it again. So JUCE is compiled in one
# static library of its own, which links the modules PRIVATE and passes on
# only their include folders, definitions and system libraries; everything of
# ours links that library, and no binary holds two copies of JUCE.

# Definitions that the shared code of a plug-in gets from juce_add_plugin and
# that a JUCE module compiled for it must see too (its name, which JACK and
# the accessibility tree use; the formats built), but that its users take
# from the plug-in itself: the wrappers set JucePlugin_Build_* each their own.
set (_tovi_plugin_definitions_pattern
     "^(JucePlugin_|JUCE_SHARED_CODE|JUCE_STANDALONE_APPLICATION|JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP)")

# tovi_add_product_juce (name PLUGIN shared-code-target MODULES modules...
#                        SETTINGS definitions... LIBRARIES libraries...)
# The product's JUCE: the modules (and those they depend on) compiled with the
# SETTINGS, which every user of the library compiles with too, and with the
# plug-in's own definitions, as juce_add_plugin would compile them inside the
# plug-in's shared code. JUCE's VST3 hosting is left out: nothing that ships
# hosts plug-ins.
function (tovi_add_product_juce name)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "PLUGIN" "MODULES;SETTINGS;LIBRARIES")

    get_target_property (_plugin_definitions ${arg_PLUGIN} COMPILE_DEFINITIONS)
    list (FILTER _plugin_definitions INCLUDE REGEX "${_tovi_plugin_definitions_pattern}")
    list (TRANSFORM arg_MODULES PREPEND "juce::")

    add_library (${name} STATIC)
    target_link_libraries (${name}
        PRIVATE ${arg_MODULES} ${arg_LIBRARIES}
        PUBLIC juce::juce_recommended_config_flags)
    target_compile_definitions (${name}
        PRIVATE ${_plugin_definitions} JUCE_PLUGINHOST_VST3=0
        PUBLIC ${arg_SETTINGS})

    # What a user of the modules needs: their include folders and the
    # definitions they give their users (JUCE_MODULE_AVAILABLE_*, the global
    # settings flag, NDEBUG), without the plug-in's.
    target_include_directories (${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions (${name} INTERFACE
        "$<FILTER:$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>,EXCLUDE,${_tovi_plugin_definitions_pattern}|^JUCE_PLUGINHOST_VST3=>")

    # As in the plug-in's shared code: it goes into the plug-in modules,
    # which export nothing but their entry points.
    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    set_property (TARGET ${name} PROPERTY TOVI_PLUGIN_DEFINITIONS "${_plugin_definitions}")
endfunction()

# tovi_add_vst3_hosting_juce (name PRODUCT product-juce-target)
# JUCE's VST3 hosting, for the test programs that load the built VST3 the
# way a host does; nothing that ships links it. JUCE_PLUGINHOST_VST3 changes
# the code of juce_audio_processors alone (no other module's sources read
# it, and its headers only add the hosting classes), so only that module is
# compiled again, with hosting; its other modules come from the product's
# JUCE. The hosting copy defines every function and object the product's
# copy does (what only the product's copy has are inline functions, which
# every user compiles for itself), so a program that links this library
# before the product's takes the module from here, and the product's copy
# is never pulled out of its archive; were it ever, the link would fail on
# symbols defined twice, not pass with two copies.
function (tovi_add_vst3_hosting_juce name)
    cmake_parse_arguments (PARSE_ARGV 1 arg "" "PRODUCT" "")

    get_target_property (_sources juce_audio_processors INTERFACE_SOURCES)
    list (FILTER _sources INCLUDE REGEX "/juce_audio_processors\\.(cpp|mm)$")
    get_target_property (_plugin_definitions ${arg_PRODUCT} TOVI_PLUGIN_DEFINITIONS)

    add_library (${name} STATIC ${_sources})
    target_link_libraries (${name} PUBLIC ${arg_PRODUCT})
    target_compile_definitions (${name}
        PRIVATE ${_plugin_definitions}
        PUBLIC JUCE_PLUGINHOST_VST3=1)
    set_target_properties (${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()
