# Sanitizers apply to everything, JUCE included, so that instrumented and
# uninstrumented code never meet in one binary.
if (TOVI_SANITIZERS)
    add_compile_options (-fsanitize=${TOVI_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options (-fsanitize=${TOVI_SANITIZERS})
endif()
