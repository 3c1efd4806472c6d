# What the packages carry besides the program, made in the build folder from
# res/ and LICENSE, and how CPack packs the install rules:
#
#   cd build && cpack -G DEB                 opros_<version>_<arch>.deb
#   cd build-windows && cpack -G ZIP         opros-<version>-win64.zip
#   cd build-windows && cpack -G External    opros-<version>-win64.msi
#
# The version is the one of project(); the changelog's top entry must agree
# with it, and gives the date of the release.

set(OPROS_PACKAGE_DIR "${PROJECT_BINARY_DIR}/package")
set(OPROS_APP_ID net.oprosdevs.opros)
set(OPROS_CONTACT "The opros developers <developers@oprosdevs.net>")
set(OPROS_HOMEPAGE "https://oprosdevs.net/")
file(MAKE_DIRECTORY "${OPROS_PACKAGE_DIR}")

set(changelog "${PROJECT_SOURCE_DIR}/res/debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}" "${PROJECT_SOURCE_DIR}/LICENSE")

# The top entry: "opros (VERSION) DISTRIBUTION; urgency=..." and, ending it,
# " -- NAME <ADDRESS>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
file(READ "${changelog}" text)
if(NOT text MATCHES "^opros \\(([^)\n]+)\\) [^\n]+\n")
    message(FATAL_ERROR "${changelog}:1: not the first line of an entry for opros, as in \"opros (1.2.3) unstable; urgency=medium\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${changelog}:1: the latest entry is for version ${CMAKE_MATCH_1}, but project() says "
                        "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at the top")
endif()
set(date_pattern "([A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) [0-9:]+ [-+][0-9]+)")
if(NOT text MATCHES "\n -- [^\n<>]+ <[^\n<>@]+@[^\n<>]+>  ${date_pattern}\n")
    message(FATAL_ERROR "${changelog}: the latest entry has no trailer line as in "
                        "\" -- Name <address>  Tue, 22 Dec 2026 12:00:00 +0000\", "
                        "with two spaces before the date")
endif()
set(stamp "${CMAKE_MATCH_1}")
set(day "${CMAKE_MATCH_2}")
set(year "${CMAKE_MATCH_4}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_3}" month)
if(month LESS 0)
    message(FATAL_ERROR "${changelog}: \"${CMAKE_MATCH_3}\" in the latest entry's date is not a month")
endif()
# Every time stamp in the packages is the release's, unless the caller sets
# SOURCE_DATE_EPOCH.
execute_process(COMMAND date -u -d "${stamp}" +%s OUTPUT_VARIABLE OPROS_SOURCE_DATE_EPOCH
                ERROR_VARIABLE why RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${changelog}: \"${stamp}\" in the latest entry is not a date: ${why}")
endif()
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month "0${month}")
endif()
if(day LESS 10)
    set(day "0${day}")
endif()
set(OPROS_RELEASE_DATE "${year}-${month}-${day}")

# The licence: its copyright line, and the text below it.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(Permission is hereby granted[^\n]*\n.*)$")
    message(FATAL_ERROR "${PROJECT_SOURCE_DIR}/LICENSE: no \"Copyright (c) ...\" line followed by the MIT licence's text")
endif()
set(OPROS_COPYRIGHT "${CMAKE_MATCH_1}")
set(license_text "${CMAKE_MATCH_2}")

if(WIN32)
    # Beside opros.exe in the zip, with the line ends a Windows user's
    # editor expects, and a byte-order mark so that older Notepads read the
    # Cyrillic of the README as UTF-8.
    string(ASCII 239 187 191 bom)
    configure_file("${PROJECT_SOURCE_DIR}/res/README.txt.in" "${OPROS_PACKAGE_DIR}/README.lf" @ONLY)
    file(READ "${OPROS_PACKAGE_DIR}/README.lf" readme)
    string(REPLACE "\n" "\r\n" readme "${readme}")
    file(WRITE "${OPROS_PACKAGE_DIR}/README.txt" "${bom}${readme}")
    string(REPLACE "\n" "\r\n" license_crlf "${license}")
    file(WRITE "${OPROS_PACKAGE_DIR}/LICENSE" "${license_crlf}")
else()
    # DEP-5: each line of a licence's text indented by one space, an empty
    # line written as " .".
    string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
    string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
    string(REPLACE "\n" "\n " OPROS_LICENSE_TEXT " ${license_text}")
    configure_file("${PROJECT_SOURCE_DIR}/res/debian/copyright.in" "${OPROS_PACKAGE_DIR}/copyright" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/res/opros.1.in" "${OPROS_PACKAGE_DIR}/opros.1" @ONLY)
    # AppStream 1.0 (Debian 13) names the developer in <developer id><name>
    # and calls <developer_name> deprecated; 0.16 (Debian 12) knows only the
    # latter, and calls the former an unknown tag. The metainfo is written for
    # the AppStream of the system that builds the package, which is the one
    # the package is for.
    set(metainfo "${OPROS_PACKAGE_DIR}/${OPROS_APP_ID}.metainfo.xml")
    configure_file("${PROJECT_SOURCE_DIR}/res/${OPROS_APP_ID}.metainfo.xml.in" "${metainfo}.new" @ONLY)
    find_program(OPROS_APPSTREAMCLI appstreamcli)
    set(appstream_version "")
    if(OPROS_APPSTREAMCLI)
        execute_process(COMMAND "${OPROS_APPSTREAMCLI}" --version OUTPUT_VARIABLE appstream_version ERROR_QUIET)
        string(REGEX MATCH "[0-9]+\\.[0-9][0-9.]*" appstream_version "${appstream_version}")
    endif()
    if(appstream_version AND appstream_version VERSION_LESS 1.0)
        file(READ "${metainfo}.new" text)
        string(REGEX MATCH "\n  <developer id=[^>]*>\n(.*)  </developer>\n" block "${text}")
        string(REGEX REPLACE "<name([^>]*)>([^<]*)</name>" "<developer_name\\1>\\2</developer_name>" names
               "${CMAKE_MATCH_1}")
        string(REPLACE "    <developer_name" "  <developer_name" names "${names}")
        string(REPLACE "${block}" "\n${names}" text "${text}")
        file(WRITE "${metainfo}.new" "${text}")
    endif()
    file(COPY_FILE "${metainfo}.new" "${metainfo}" ONLY_IF_DIFFERENT)
    file(REMOVE "${metainfo}.new")

    # Debian ships manual pages and changelogs compressed to the utmost,
    # with no time stamp in them (gzip -n), so that builds are reproducible.
    find_program(OPROS_GZIP gzip REQUIRED)
    foreach(pair "opros.1;${OPROS_PACKAGE_DIR}/opros.1" "changelog;${changelog}")
        list(GET pair 0 name)
        list(GET pair 1 source)
        execute_process(COMMAND "${OPROS_GZIP}" -9 -n -c "${source}"
                        OUTPUT_FILE "${OPROS_PACKAGE_DIR}/${name}.gz" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "gzip could not compress ${source}: ${status}")
        endif()
    endforeach()
endif()

set(CPACK_PACKAGE_NAME opros)
set(CPACK_PACKAGE_VENDOR "The opros developers")
set(CPACK_PACKAGE_CONTACT "${OPROS_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "yes/no poll in a borderless window")
set(CPACK_PACKAGE_HOMEPAGE_URL "${OPROS_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# What cpack does besides CPack's own work, for each generator: every time
# stamp the release's, the Debian package's Depends, the MSI. These CPACK_
# variables are what it works from (cpack -D overrides them).
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake")
set(CPACK_OPROS_SOURCE_DATE_EPOCH "${OPROS_SOURCE_DATE_EPOCH}")

# The Debian package. CPackDeb makes the synopsis the first line and indents
# the rest; paragraphs are separated by an empty line.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"opros puts one question to its user, in a small window with no title bar:
«Довольны ли Вы современной системой образования?», that is, are you
satisfied with the modern system of education?

The answer «Да» (yes) closes the window and ends the program. The answer
«Нет» (no) cannot be given: whenever the pointer moves over that button, it
jumps to another place in the window, and pressing it from the keyboard does
nothing.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# dpkg-shlibdeps's libraries for the program are merged with these at cpack
# time, one line a package.
set(CPACK_OPROS_SHLIBDEPS_OF "${PROJECT_BINARY_DIR}/opros")
# The faces the layout is measured in: with others the question does not fit.
# The narrow one, the question's, left fonts-liberation for a package of its
# own in Debian 13: one .deb serves both releases.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-liberation-sans-narrow | fonts-liberation (<< 1:2)")
# Packed relocations need a C library that knows them, which the program
# says by a version with no symbol of its own: dpkg-shlibdeps, going by the
# symbols, does not see it.
if(OPROS_HAVE_PACKED_RELOCS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6 (>= 2.36)")
endif()
# libdbus, which the program loads only for a screen reader (dpkg-shlibdeps
# does not see it, as the program is not linked with it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdbus-1-3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(WIN32)
    set(CPACK_GENERATOR "ZIP;External")
    # The installer: cpack -G External stages the files as for the zip and
    # runs cmake/msi.cmake, which builds the MSI from res/opros.wxs.
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/msi.cmake")
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_OPROS_WXS "${PROJECT_SOURCE_DIR}/res/opros.wxs")
    set(CPACK_OPROS_ICON "${PROJECT_SOURCE_DIR}/res/opros.ico")
    # Every version of opros has this one: Windows Installer replaces one by
    # the other through it. Never change it.
    set(CPACK_OPROS_UPGRADE_CODE 2EE1A2D8-9008-486C-B2EF-2178CC8A594C)
else()
    set(CPACK_GENERATOR DEB)
endif()
include(CPack)
