# Sanitizers apply to everything, JUCE included, so that instrumented and
# uninstrumented code never meet in one binary.
if (TOVI_SANITIZERS)
    add_compile_options (-fsanitize=${TOVI_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options (-fsanitize=${TOVI_SANITIZERS})
endif()

if (TOVI_BUILD_FUZZERS)
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message (FATAL_ERROR "The fuzzers need clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    add_compile_options (-fsanitize=fuzzer-no-link)
endif()

# Instrumented builds only need line tables for their reports, and lld links
# them in a fraction of the time the default linker takes.
if ((TOVI_SANITIZERS OR TOVI_BUILD_FUZZERS) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options (-gline-tables-only)
    find_program (TOVI_LLD ld.lld)
    if (TOVI_LLD)
        add_link_options (-fuse-ld=lld)
    endif()
endif()
