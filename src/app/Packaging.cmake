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
# when installing: the prefix may be given to cmake --install. It is written
# straight into the destination, so that installs running side by side (a
# package being made while another prefix is filled) never share a file.
install (CODE "
    set (TOVI_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_tovi_app_command}\")
    set (_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/tovi-ltc-generator.desktop\")
    message (STATUS \"Installing: \${_entry}\")
    configure_file (\"${PROJECT_SOURCE_DIR}/resources/linux/tovi-ltc-generator.desktop.in\" \"\${_entry}\" @ONLY)
    list (APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_entry}\")")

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

# install (TARGETS) strips what it installs when asked to (cmake --install
# --strip, and cpack); the application and the plug-in modules are installed
# as a file and as folders, so they are stripped here, the way Debian strips
# its own programs and libraries.
get_target_property (_tovi_product ToviLtcGenerator JUCE_PRODUCT_NAME)
set (_tovi_bundles "")
foreach (_bundle "${TOVI_VST3_INSTALL_DIR}/${_tovi_product}.vst3" "${TOVI_LV2_INSTALL_DIR}/${_tovi_product}.lv2")
    if (IS_ABSOLUTE "${_bundle}")
        list (APPEND _tovi_bundles "\$ENV{DESTDIR}${_bundle}")
    else()
        list (APPEND _tovi_bundles "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_bundle}")
    endif()
endforeach()
list (TRANSFORM _tovi_bundles REPLACE "(.+)" "\"\\1/*.so\"")
list (JOIN _tovi_bundles " " _tovi_bundles)
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        file (GLOB_RECURSE _modules ${_tovi_bundles})
        foreach (_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_tovi_app_command}\" \${_modules})
            execute_process (COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                     --remove-section=.note \"\${_file}\" RESULT_VARIABLE _result)
            if (NOT _result EQUAL 0)
                message (FATAL_ERROR \"cannot strip \${_file}\")
            endif()
        endforeach()
    endif()")

# The manual pages, compressed without a time stamp as Debian keeps them.
set (_tovi_man_pages "")
foreach (_page tovi-ltc.1 tovi-ltc-generator.1)
    set (_copy "${CMAKE_CURRENT_BINARY_DIR}/man/${_page}")
    configure_file ("${PROJECT_SOURCE_DIR}/resources/linux/man/${_page}" "${_copy}" COPYONLY)
    add_custom_command (OUTPUT "${_copy}.gz" COMMAND gzip -9 -n -k -f "${_copy}" DEPENDS "${_copy}" VERBATIM)
    list (APPEND _tovi_man_pages "${_copy}.gz")
endforeach()
add_custom_target (ToviManualPages ALL DEPENDS ${_tovi_man_pages})
install (FILES ${_tovi_man_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
