cmake_minimum_required(VERSION 3.25)
# Installs the build into a fresh prefix and checks what stands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected bin/opros share/applications/opros.desktop share/icons/hicolor/scalable/apps/opros.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/opros.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/opros" RESULT_VARIABLE runnable)
if(NOT runnable EQUAL 0)
    message(FATAL_ERROR "bin/opros is not executable")
endif()

# The entry starts the installed program and names the installed icon.
file(STRINGS "${PREFIX}/share/applications/opros.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=opros" "Icon=opros" "StartupWMClass=Opros")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "opros.desktop lacks the line ${line}")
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
