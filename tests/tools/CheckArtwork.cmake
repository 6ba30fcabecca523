# Runs the artwork program into an empty folder and compares what it draws,
# byte for byte, with the logo and icons committed under resources/.
# Variables: GENERATOR, COMMITTED (the resources folder), OUTPUT (a scratch folder).

file (REMOVE_RECURSE "${OUTPUT}")
file (MAKE_DIRECTORY "${OUTPUT}")

execute_process (COMMAND "${GENERATOR}" "${OUTPUT}"
                 RESULT_VARIABLE result
                 OUTPUT_QUIET)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "the artwork program failed: ${result}")
endif()

file (GLOB_RECURSE drawn RELATIVE "${OUTPUT}" "${OUTPUT}/*")
file (GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/tovi.png" "${COMMITTED}/icons/*")
list (SORT drawn)
list (SORT committed)

if (NOT drawn STREQUAL committed)
    list (JOIN drawn ", " drawn)
    list (JOIN committed ", " committed)
    message (FATAL_ERROR "the artwork program draws ${drawn} but resources/ holds ${committed}")
endif()

set (differing "")
foreach (name IN LISTS drawn)
    execute_process (COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}/${name}" "${COMMITTED}/${name}"
                     RESULT_VARIABLE same)
    if (NOT same EQUAL 0)
        list (APPEND differing "${name}")
    endif()
endforeach()

if (differing)
    list (JOIN differing ", " differing)
    message (FATAL_ERROR "not what the artwork program draws: ${differing}. "
                         "Run scripts/make-artwork.sh and commit the result.")
endif()
