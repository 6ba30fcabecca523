# Fails when engine code includes any JUCE module other than juce_core and
# juce_audio_basics, or JUCE's project-wide JuceHeader.h: the engine is a
# library of its own that knows nothing of plug-ins, windows or devices.
# Arguments: -DDIR=<folder of engine sources>

cmake_minimum_required (VERSION 3.22)

set (allowed juce_core juce_audio_basics)

if (NOT IS_DIRECTORY "${DIR}")
    message (FATAL_ERROR "no such folder: ${DIR}")
endif()

file (GLOB_RECURSE sources LIST_DIRECTORIES FALSE
      "${DIR}/*.h" "${DIR}/*.hpp" "${DIR}/*.cpp" "${DIR}/*.cc" "${DIR}/*.c" "${DIR}/*.mm" "${DIR}/*.inl")

if (NOT sources)
    message (FATAL_ERROR "no sources in ${DIR}")
endif()

set (offences "")

foreach (source IN LISTS sources)
    file (STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")

    foreach (line IN LISTS includes)
        if (line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](juce_[A-Za-z0-9_]+)/")
            if (NOT CMAKE_MATCH_1 IN_LIST allowed)
                list (APPEND offences "${source}: ${line}")
            endif()
        elseif (line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?JuceHeader\\.h[>\"]")
            list (APPEND offences "${source}: ${line}")
        endif()
    endforeach()
endforeach()

if (offences)
    list (JOIN offences "\n  " text)
    message (FATAL_ERROR "engine code includes JUCE modules besides juce_core and juce_audio_basics:\n  ${text}")
endif()

list (LENGTH sources count)
message (STATUS "${count} engine files include no JUCE module besides juce_core and juce_audio_basics")
