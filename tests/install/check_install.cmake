cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks what stands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(app_id net.oprosdevs.opros)
set(expected bin/opros share/applications/${app_id}.desktop share/metainfo/${app_id}.metainfo.xml
             share/man/man1/opros.1.gz share/doc/opros/copyright share/doc/opros/changelog.gz
             share/icons/hicolor/scalable/apps/opros.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/opros.png)
endforeach()
# Every file, none besides (the zip's LICENSE and README.txt are Windows').
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${installed})
    set(extra ${installed})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "not installed: ${missing}; installed besides: ${extra}")
endif()
execute_process(COMMAND test -x "${PREFIX}/bin/opros" RESULT_VARIABLE runnable)
if(NOT runnable EQUAL 0)
    message(FATAL_ERROR "bin/opros is not executable")
endif()

# The entry starts the installed program and names the installed icon; the
# metainfo names the entry, and its release is the project's version.
file(STRINGS "${PREFIX}/share/applications/${app_id}.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=opros" "Icon=opros" "StartupWMClass=Opros")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "${app_id}.desktop lacks the line ${line}")
    endif()
endforeach()
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" version REGEX "^CMAKE_PROJECT_VERSION:STATIC=")
string(REPLACE "CMAKE_PROJECT_VERSION:STATIC=" "" version "${version}")
file(READ "${PREFIX}/share/metainfo/${app_id}.metainfo.xml" metainfo)
foreach(part "<id>${app_id}</id>" "<launchable type=\"desktop-id\">${app_id}.desktop</launchable>"
             "<release version=\"${version}\" date=\"")
    string(FIND "${metainfo}" "${part}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${app_id}.metainfo.xml lacks ${part}")
    endif()
endforeach()

# Each hicolor image has the size of its folder (PNG: width and height at
# bytes 16..23 of the IHDR chunk).
foreach(size 16 32 48 64 128 256)
    file(READ "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/opros.png" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 32 16 dims)
    string(SUBSTRING "${dims}" 0 8 wh)
    string(SUBSTRING "${dims}" 8 8 hh)
    math(EXPR w "0x${wh}")
    math(EXPR h "0x${hh}")
    if(NOT w EQUAL size OR NOT h EQUAL size)
        message(FATAL_ERROR "the ${size}x${size} icon is ${w}x${h}")
    endif()
endforeach()
