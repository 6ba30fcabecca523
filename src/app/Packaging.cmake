# How the application and the plug-ins reach a user's machine. On macOS the
# bundles' settings (identifier, hardened runtime, no microphone, the Audio
# Unit's type) are those given to juce_add_plugin.

if (WIN32)
    # Runs with the rights of the user who starts it, with version 6 of the
    # common controls. The version record and the icon groups IDI_ICON1 and
    # IDI_ICON2 (16, 32 and 48 pixels, and 256 as PNG) come from JUCE's
    # generated resources, made from VERSION, COMPANY_NAME, PRODUCT_NAME,
    # ICON_BIG and ICON_SMALL.
    target_sources (ToviLtcGenerator_Standalone PRIVATE
        "${PROJECT_SOURCE_DIR}/resources/windows/ToviLtcGenerator.manifest")
endif()

if (NOT (UNIX AND NOT APPLE))
    return()
endif()

# cmake --install <build> --prefix <prefix> puts the application into
# <prefix>/bin, its menu entry and icons into <prefix>/share, and the plug-in
# bundles where hosts look for them under the prefix.
include (GNUInstallDirs)

set (TOVI_VST3_INSTALL_DIR "lib/vst3" CACHE STRING
     "Where the VST3 bundle is installed, relative to the prefix or absolute (~/.vst3 for one user)")
set (TOVI_LV2_INSTALL_DIR "lib/lv2" CACHE STRING
     "Where the LV2 bundle is installed, relative to the prefix or absolute (~/.lv2 for one user)")

set (_tovi_app_command tovi-ltc-generator)

install (PROGRAMS "$<TARGET_FILE:ToviLtcGenerator_Standalone>"
         DESTINATION "${CMAKE_INSTALL_BINDIR}"
         RENAME ${_tovi_app_command})

# The menu entry starts the application by its full path, which is known only
# when installing: the prefix may be given to cmake --install.
set (_tovi_desktop_file "${CMAKE_CURRENT_BINARY_DIR}/tovi-ltc-generator.desktop")
install (CODE "
    set (TOVI_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_tovi_app_command}\")
    configure_file (\"${PROJECT_SOURCE_DIR}/resources/linux/tovi-ltc-generator.desktop.in\"
                    \"${_tovi_desktop_file}\" @ONLY)")
install (FILES "${_tovi_desktop_file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

foreach (_size 16 32 48 256)
    install (FILES "${PROJECT_SOURCE_DIR}/resources/icons/icon_${_size}.png"
             DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps"
             RENAME tovi-ltc-generator.png)
endforeach()

install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:ToviLtcGenerator_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
         DESTINATION "${TOVI_VST3_INSTALL_DIR}"
         USE_SOURCE_PERMISSIONS)
install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:ToviLtcGenerator_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
         DESTINATION "${TOVI_LV2_INSTALL_DIR}"
         USE_SOURCE_PERMISSIONS)
