# JUCE comes from Debian's juce-modules-source package when it is installed.
# Elsewhere pass a JUCE 7.0.5 source folder: -DJUCE_SOURCE_DIR=/path/to/JUCE
set (JUCE_SOURCE_DIR "" CACHE PATH "A JUCE source folder to build against instead of an installed JUCE")

if (JUCE_SOURCE_DIR)
    add_subdirectory ("${JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    find_package (JUCE 7.0.5 CONFIG REQUIRED)
endif()

# Debian's JUCE leaves out its bundled zlib, libpng and libjpeg and expects the
# system's copies to be linked instead.
set (TOVI_JUCE_SYSTEM_LIBRARIES "")
file (READ "${JUCE_MODULES_DIR}/juce_core/juce_core.h" _juce_core_header)
if (_juce_core_header MATCHES "define JUCE_INCLUDE_PNGLIB_CODE 0")
    find_package (PNG REQUIRED)
    find_package (JPEG REQUIRED)
    find_package (ZLIB REQUIRED)
    set (TOVI_JUCE_SYSTEM_LIBRARIES PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()
unset (_juce_core_header)
