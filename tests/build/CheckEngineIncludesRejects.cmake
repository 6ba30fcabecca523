# Proves CheckEngineIncludes.cmake on planted sources: each bad include alone
# makes it fail and names the file; the allowed includes, and a bad one that
# is only mentioned in a comment, pass.
# Arguments: -DCHECK=<CheckEngineIncludes.cmake> -DWORK=<scratch folder>

cmake_minimum_required (VERSION 3.22)

function (run_check folder out_result out_output)
    execute_process (COMMAND "${CMAKE_COMMAND}" "-DDIR=${folder}" -P "${CHECK}"
                     RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set (${out_result} "${result}" PARENT_SCOPE)
    set (${out_output} "${output}" PARENT_SCOPE)
endfunction()

set (good_lines
    "#include <juce_core/juce_core.h>"
    "#include <juce_audio_basics/juce_audio_basics.h>"
    "#  include \"juce_audio_basics/buffers/juce_AudioSampleBuffer.h\""
    "#include \"LtcFrame.h\""
    "#include <cstdint>"
    "// #include <juce_gui_basics/juce_gui_basics.h> is for the editor, not here")

set (bad_lines
    "#include <juce_gui_basics/juce_gui_basics.h>"
    "  #  include \"juce_audio_processors/juce_audio_processors.h\""
    "#include<juce_events/messages/juce_MessageManager.h>"
    "#include <juce_dsp/juce_dsp.h>"
    "#include <JuceHeader.h>"
    "#include \"../JuceLibraryCode/JuceHeader.h\"")

file (REMOVE_RECURSE "${WORK}")
list (JOIN good_lines "\n" good_text)

file (WRITE "${WORK}/good/Allowed.h" "#pragma once\n${good_text}\n")
file (WRITE "${WORK}/good/Allowed.cpp" "${good_text}\n")
run_check ("${WORK}/good" result output)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "the check rejects allowed includes:\n${output}")
endif()

set (case 0)
foreach (line IN LISTS bad_lines)
    math (EXPR case "${case} + 1")
    set (folder "${WORK}/bad-${case}")
    file (WRITE "${folder}/Allowed.h" "#pragma once\n${good_text}\n")
    file (WRITE "${folder}/deeper/Planted.cpp" "#include \"Allowed.h\"\n${line}\nint planted = 0;\n")
    run_check ("${folder}" result output)

    if (result EQUAL 0)
        message (FATAL_ERROR "the check passes a planted '${line}':\n${output}")
    endif()

    if (NOT output MATCHES "Planted\\.cpp")
        message (FATAL_ERROR "the check fails on '${line}' without naming the file:\n${output}")
    endif()
endforeach()

message (STATUS "the check rejected each of ${case} planted includes and passed the allowed ones")
