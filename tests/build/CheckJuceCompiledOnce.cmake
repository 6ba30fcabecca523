# JUCE's module sources, compiled once for the product: from the build's
# compile_commands.json, every module source is compiled by the product's
# JUCE library (ToviJuce) exactly once and by nothing else, except
# juce_audio_processors.cpp once more with VST3 hosting in the library the
# host tests link; JUCE's plug-in client sources only by the plug-in's own
# targets. From build.ninja, the links: no shipped binary links the hosting
# library, the VST3 host tests do, and tovi-ltc and the engine tests link the
# engine library without the plug-in's shared code.
# Arguments: -DBUILD_DIR=<build folder> -DMODULES_DIR=<JUCE modules folder>

cmake_minimum_required (VERSION 3.22)

file (READ "${BUILD_DIR}/compile_commands.json" commands)
string (JSON count LENGTH "${commands}")
math (EXPR last "${count} - 1")

set (problems "")
set (product_sources "")
set (hosting_sources "")

foreach (i RANGE ${last})
    string (JSON file GET "${commands}" ${i} file)
    file (TO_CMAKE_PATH "${file}" file)

    if (NOT file MATCHES "^${MODULES_DIR}/(.*)$")
        continue()
    endif()

    set (source "${CMAKE_MATCH_1}")
    string (JSON command GET "${commands}" ${i} command)

    if (NOT command MATCHES "CMakeFiles/([^/ ]+)\\.dir/")
        list (APPEND problems "cannot tell which target compiles ${source}")
        continue()
    endif()

    set (target "${CMAKE_MATCH_1}")

    if (source MATCHES "^juce_audio_plugin_client/")
        if (NOT target MATCHES "^(ToviLtcGenerator(_[A-Za-z0-9]+)?|juce_lv2_helper)$")
            list (APPEND problems "${target} compiles JUCE's plug-in client source ${source}")
        endif()
    elseif (target STREQUAL "ToviJuce")
        list (APPEND product_sources "${source}")
    elseif (target STREQUAL "tovi_juce_vst3_hosting" AND source STREQUAL "juce_audio_processors/juce_audio_processors.cpp")
        list (APPEND hosting_sources "${source}")
    else()
        list (APPEND problems "${target} compiles JUCE's ${source}, which the product's JUCE library holds")
    endif()
endforeach()

set (once "${product_sources}")
list (REMOVE_DUPLICATES once)
foreach (source IN LISTS once)
    list (FILTER product_sources EXCLUDE REGEX "^${source}$")
endforeach()
if (product_sources)
    list (APPEND problems "the product's JUCE library compiles more than once: ${product_sources}")
endif()

foreach (module juce_core juce_audio_basics juce_gui_basics juce_audio_processors juce_audio_utils)
    if (NOT "${module}/${module}.cpp" IN_LIST once)
        list (APPEND problems "the product's JUCE library does not compile ${module}")
    endif()
endforeach()

list (LENGTH hosting_sources hosting_count)
if (NOT hosting_count EQUAL 1)
    list (APPEND problems "juce_audio_processors is compiled with VST3 hosting ${hosting_count} times, not once")
endif()

# The links, from the build statements of build.ninja.
file (READ "${BUILD_DIR}/build.ninja" ninja)

function (libraries_linked_by target out_var)
    string (REGEX MATCH "\nbuild [^\n]*_LINKER__${target}_[^\n]*\n([ ][^\n]*\n)*" statement "${ninja}")

    if (NOT statement MATCHES "\n  LINK_LIBRARIES = ([^\n]*)")
        set (${out_var} "NOT-FOUND" PARENT_SCOPE)
        return()
    endif()

    set (${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

foreach (target ToviLtcGenerator_Standalone ToviLtcGenerator_VST3 ToviLtcGenerator_LV2 tovi-ltc)
    libraries_linked_by (${target} libraries)

    if (libraries STREQUAL "NOT-FOUND")
        list (APPEND problems "build.ninja has no link of ${target}")
    elseif (libraries MATCHES "tovi_juce_vst3_hosting")
        list (APPEND problems "${target} links JUCE's VST3 hosting")
    elseif (NOT libraries MATCHES "libToviJuce\\.a")
        list (APPEND problems "${target} does not link the product's JUCE library")
    endif()
endforeach()

foreach (target tovi_vst3_host_tests tovi_vst3_window_tests)
    libraries_linked_by (${target} libraries)

    if (NOT libraries STREQUAL "NOT-FOUND" AND NOT libraries MATCHES "libtovi_juce_vst3_hosting\\.a.*libToviJuce\\.a")
        list (APPEND problems "${target} does not link JUCE's VST3 hosting ahead of the product's JUCE")
    endif()
endforeach()

foreach (target tovi-ltc tovi_engine_tests)
    libraries_linked_by (${target} libraries)

    if (libraries STREQUAL "NOT-FOUND")
        list (APPEND problems "build.ninja has no link of ${target}")
    elseif (libraries MATCHES "SharedCode\\.a")
        list (APPEND problems "${target} links the plug-in's shared code")
    elseif (NOT libraries MATCHES "libToviEngine\\.a")
        list (APPEND problems "${target} does not link the engine library")
    endif()
endforeach()

if (problems)
    list (JOIN problems "\n  " text)
    message (FATAL_ERROR "JUCE is not built and linked as it should be:\n  ${text}")
endif()

list (LENGTH once modules)
message (STATUS "${modules} JUCE sources compiled once for the product, juce_audio_processors once more for the host tests")
