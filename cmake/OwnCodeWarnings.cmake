# Our own sources compile with JUCE's recommended warnings, as errors. JUCE's
# module sources share some targets with ours and keep their own settings.
function (tovi_strict_warnings)
    set (_flags "$<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>")
    if (NOT MSVC)
        list (APPEND _flags -Werror)
    else()
        list (APPEND _flags /WX)
    endif()
    set_property (SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${_flags})
endfunction()

function (tovi_strict_warnings_for_target target)
    target_link_libraries (${target} PRIVATE juce::juce_recommended_warning_flags)
    if (NOT MSVC)
        target_compile_options (${target} PRIVATE -Werror)
    else()
        target_compile_options (${target} PRIVATE /WX)
    endif()
endfunction()

# Programs and libraries of ours (tests, benchmarks, tools) on the plug-in's
# shared code, and through it on the product's one compiled JUCE: they see its
# headers and settings but compile none of its sources. With VST3_HOSTING
# they get JUCE's VST3 hosting too (tovi_add_vst3_hosting_juce), linked ahead
# of the product's JUCE so that its copy of juce_audio_processors is the one
# taken.
function (tovi_use_shared_code target)
    cmake_parse_arguments (PARSE_ARGV 1 arg "VST3_HOSTING" "" "")

    if (arg_VST3_HOSTING)
        target_link_libraries (${target} PRIVATE tovi_juce_vst3_hosting)
    endif()

    target_include_directories (${target} PRIVATE
        $<TARGET_PROPERTY:ToviLtcGenerator,INCLUDE_DIRECTORIES>
        "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries (${target} PRIVATE ToviLtcGenerator juce::juce_recommended_config_flags)
    tovi_strict_warnings_for_target (${target})
endfunction()

# The same for code of ours that needs only the engine (tovi-ltc, the engine's
# tests): the engine library and the product's JUCE, without the plug-in.
function (tovi_use_engine target)
    target_include_directories (${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries (${target} PRIVATE ToviEngine)
    tovi_strict_warnings_for_target (${target})
endfunction()
