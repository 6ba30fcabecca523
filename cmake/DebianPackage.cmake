# `cpack -G DEB` in the build folder turns what `cmake --install` puts under
# /usr into tovi-ltc-generator_<version>_<arch>.deb: it packs the files this
# build made, it builds nothing itself.

set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME tovi-ltc-generator)
set (CPACK_PACKAGE_VENDOR "TOVI-SOFTWARE")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "SMPTE linear timecode generator, application and plug-ins")
set (CPACK_PACKAGE_DESCRIPTION_FILE "${PROJECT_SOURCE_DIR}/resources/linux/debian/description.txt")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_STRIP_FILES ON)

set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "TOVI-SOFTWARE <packages@tovi-software.example>")
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tovi-software.example")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# dpkg-shlibdeps finds the libraries the programs link. JUCE opens the X11
# libraries (the windows) and JACK (optional) only at run time, so those are
# named here.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set (CPACK_DEBIAN_PACKAGE_SUGGESTS "libjack-jackd2-0 | libjack0")

include (CPack)

# What Debian asks of every package: the copyright and, compressed without a
# time stamp, the changelog. `cmake --install` puts them beside the rest.
set (_tovi_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
set (_tovi_changelog "${PROJECT_BINARY_DIR}/debian/changelog")
configure_file ("${PROJECT_SOURCE_DIR}/resources/linux/debian/changelog.in" "${_tovi_changelog}" @ONLY)
add_custom_command (OUTPUT "${_tovi_changelog}.gz"
                    COMMAND gzip -9 -n -k -f "${_tovi_changelog}"
                    DEPENDS "${_tovi_changelog}"
                    VERBATIM)
add_custom_target (ToviDebianChangelog ALL DEPENDS "${_tovi_changelog}.gz")

install (FILES "${PROJECT_SOURCE_DIR}/resources/linux/debian/copyright" "${_tovi_changelog}.gz"
         DESTINATION "${_tovi_doc_dir}")
