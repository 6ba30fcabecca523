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

# Executables of ours (tests, benchmarks, tools) that use the one compiled copy
# of JUCE inside the plug-in's shared code: they see its headers and settings
# but compile none of its sources.
function (tovi_use_shared_code target)
    target_include_directories (${target} PRIVATE
        $<TARGET_PROPERTY:ToviLtcGenerator,INCLUDE_DIRECTORIES>
        "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries (${target} PRIVATE ToviLtcGenerator juce::juce_recommended_config_flags)
    tovi_strict_warnings_for_target (${target})
endfunction()
