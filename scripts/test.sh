#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite twice: in
# Release, and again built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, where the state fuzzer also runs. Last, the
# threading stress test alone, built with ThreadSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

"$here/scripts/build.sh" "$here/build"
(cd "$here/build" && ctest --no-tests=error --output-on-failure -j "$jobs")

"$here/scripts/build.sh" "$here/build-asan" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTOVI_SANITIZERS=address,undefined -DTOVI_BUILD_FUZZERS=ON -DTOVI_BUILD_BENCHMARKS=OFF
(cd "$here/build-asan" && ctest --no-tests=error --output-on-failure -j "$jobs")

# ThreadSanitizer: only the stress test and the code it links are built.
TOVI_BUILD_TARGET=tovi_thread_stress_tests "$here/scripts/build.sh" "$here/build-tsan" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTOVI_SANITIZERS=thread -DTOVI_BUILD_BENCHMARKS=OFF
(cd "$here/build-tsan" && TSAN_OPTIONS=halt_on_error=1 ctest -L threads --no-tests=error --output-on-failure)
