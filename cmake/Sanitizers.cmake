# Sanitizers apply to everything, JUCE included, so that instrumented and
# uninstrumented code never meet in one binary.
if (TOVI_SANITIZERS)
    add_compile_options (-fsanitize=${TOVI_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options (-fsanitize=${TOVI_SANITIZERS})
endif()

# With clang the AddressSanitizer runtime is linked as a shared library, so
# that the plug-in modules can name it too; a host that is not instrumented
# itself then loads the plug-ins with that library preloaded
# (TOVI_SANITIZER_RUNTIME). ThreadSanitizer keeps its static runtime: its
# shared one is not set up before libstdc++'s start-up code calls into it,
# and every program crashes before main.
set (TOVI_SANITIZER_RUNTIME "")
if (TOVI_SANITIZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT TOVI_SANITIZERS MATCHES "thread")
    execute_process (COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libclang_rt.asan-x86_64.so
                     OUTPUT_VARIABLE TOVI_SANITIZER_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component (_runtime_dir "${TOVI_SANITIZER_RUNTIME}" DIRECTORY)
    add_link_options (-shared-libsan "-Wl,-rpath,${_runtime_dir}")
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
