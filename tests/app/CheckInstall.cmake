# Installs the build into a fresh prefix as a user would, and checks that the
# application, its menu entry and icons, and the plug-in bundles are where
# desktops and hosts look for them.
# Arguments: -DBUILD_DIR=<build folder> -DPREFIX=<folder to install into>

cmake_minimum_required (VERSION 3.22)

file (REMOVE_RECURSE "${PREFIX}")

execute_process (COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set (expected
    "bin/tovi-ltc-generator"
    "share/applications/tovi-ltc-generator.desktop"
    "share/icons/hicolor/16x16/apps/tovi-ltc-generator.png"
    "share/icons/hicolor/32x32/apps/tovi-ltc-generator.png"
    "share/icons/hicolor/48x48/apps/tovi-ltc-generator.png"
    "share/icons/hicolor/256x256/apps/tovi-ltc-generator.png"
    "lib/lv2/Tovi LTC Generator.lv2/manifest.ttl")

foreach (path IN LISTS expected)
    if (NOT EXISTS "${PREFIX}/${path}")
        message (FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

file (GLOB_RECURSE vst3_module "${PREFIX}/lib/vst3/Tovi LTC Generator.vst3/Contents/*/Tovi LTC Generator.so")
if (NOT vst3_module)
    message (FATAL_ERROR "the VST3 bundle in lib/vst3 holds no plug-in module")
endif()

# The menu entry starts the installed application by its full path and shows
# the installed icon.
file (STRINGS "${PREFIX}/share/applications/tovi-ltc-generator.desktop" entry)
foreach (line "Name=Tovi LTC Generator" "Exec=\"${PREFIX}/bin/tovi-ltc-generator\"" "Icon=tovi-ltc-generator"
              "Type=Application" "StartupWMClass=Tovi LTC Generator")
    if (NOT line IN_LIST entry)
        message (FATAL_ERROR "the menu entry lacks the line ${line}:\n${entry}")
    endif()
endforeach()

# The icons are the ones the window and the artwork use, at their sizes.
foreach (size 16 32 48 256)
    file (SHA256 "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tovi-ltc-generator.png" installed)
    file (SHA256 "${CMAKE_CURRENT_LIST_DIR}/../../resources/icons/icon_${size}.png" committed)
    if (NOT installed STREQUAL committed)
        message (FATAL_ERROR "the ${size} pixel icon is not the committed one")
    endif()
endforeach()

# An LV2 host finds the plug-in in the installed bundle folder.
execute_process (COMMAND "${CMAKE_COMMAND}" -E env "LV2_PATH=${PREFIX}/lib/lv2" lv2info urn:tovi-software:ltc-generator
                 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if (NOT result EQUAL 0 OR NOT output MATCHES "Name: +Tovi LTC Generator")
    message (FATAL_ERROR "lv2info does not find the installed plug-in:\n${output}")
endif()

file (REMOVE_RECURSE "${PREFIX}")
