# SPDX-License-Identifier: GPL-3.0-or-later
# Debian package of the installed tree. scripts/build-package.sh builds it with
# Debian's hardening flags and gives build-package/stavemere_<version>_<arch>.deb,
# installable with `apt install ./build-package/stavemere_*.deb`.
option(STAVEMERE_DEBIAN_FILES "Install the Debian package's own files: copyright, changelog, lintian overrides" OFF)

set(CPACK_PACKAGE_NAME "stavemere")
set(CPACK_PACKAGE_VENDOR "Stavemere")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unpack ZIP and RAR archives, pack a file or folder into a ZIP")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Stavemere unpacks a ZIP or RAR archive (also one split into volumes) into a new\n"
    "folder beside it, and packs one file or one folder tree into a new ZIP archive,\n"
    "with as few steps as possible. Started with an archive, as a file manager does\n"
    "for a double-clicked file, it unpacks it at once. It adds unpack and compress\n"
    "entries to the Dolphin and Nemo file managers, and takes files and folders\n"
    "dropped onto its window.")
set(CPACK_PACKAGE_CONTACT "Stavemere maintainers <stavemere@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# CPack's own stripping keeps the compiler's .comment section; ours does not.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianStrip.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries the program and its engine link are found and declared by
# dpkg-shlibdeps when cpack runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
configure_file(${CMAKE_SOURCE_DIR}/cmake/DebianDepends.cmake.in ${CMAKE_BINARY_DIR}/packaging/DebianDepends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/DebianDepends.cmake)
# Loaded at run time, so invisible to shlibdeps: the desktop's own dialogs and
# Wayland support; xdg-open opens the file manager where no file manager
# answers on the session bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins, qt6-wayland, qt6-gtk-platformtheme | qt6-xdgdesktopportal-platformtheme, xdg-utils")

if(STAVEMERE_DEBIAN_FILES)
    # The first entry of the changelog names the version being packed.
    file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
    if(NOT changelog_head MATCHES "^stavemere \\(${PROJECT_VERSION}\\) ")
        message(FATAL_ERROR "packaging/changelog begins with \"${changelog_head}\", not version ${PROJECT_VERSION}")
    endif()
    # A native version (no Debian revision), so the changelog is changelog.gz.
    set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${changelog_gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/packaging/changelog ${changelog_gz}
        DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
        VERBATIM)
    add_custom_target(stavemere_changelog ALL DEPENDS ${changelog_gz})
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/stavemere)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME stavemere)
endif()

set(CPACK_GENERATOR "DEB")
include(CPack)
