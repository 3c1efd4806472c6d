# Builds the Windows installer, <CPACK_PACKAGE_FILE_NAME>.msi, from
# res/opros.wxs with Debian's wixl. cpack -G External runs it in the Windows
# build once it has staged the files as for the zip:
#
#   cd build-windows && cpack -G External [-D CPACK_PACKAGE_VERSION=X.Y.Z]
#
# Left to itself, wixl stamps the package with the time it runs and a random
# package code; here it runs on a clock stopped at SOURCE_DATE_EPOCH, and the
# package code is derived from what the package holds, so that the same
# sources give the same MSI.

set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(msi "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi")

foreach(tool wixl msibuild faketime)
    find_program(OPROS_${tool} ${tool})
    if(NOT OPROS_${tool})
        message(FATAL_ERROR "no ${tool} to build the MSI with: install wixl, msitools and faketime "
                            "(scripts/deps windows)")
    endif()
endforeach()

function(run what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}")
    endif()
endfunction()

file(COPY_FILE "${CPACK_OPROS_ICON}" "${stage}/opros.ico")

# A version's product code, the same at each build of it, new with each.
string(UUID product NAMESPACE "${CPACK_OPROS_UPGRADE_CODE}" NAME "opros ${CPACK_PACKAGE_VERSION} x64"
       TYPE SHA1 UPPER)
# The package code names one MSI: it changes with anything in it.
set(contents "${CPACK_PACKAGE_VERSION}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT files)
foreach(f IN LISTS files)
    file(SHA256 "${stage}/${f}" sum)
    string(APPEND contents " ${f}=${sum}")
endforeach()
file(SHA256 "${CPACK_OPROS_WXS}" sum)
string(APPEND contents " wxs=${sum}")
string(UUID package NAMESPACE "${product}" NAME "${contents}" TYPE SHA1 UPPER)

# The cabinet keeps each file's modification time, in local time.
run("touch" touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${files})
string(TIMESTAMP now "%Y-%m-%d %H:%M:%S" UTC)  # SOURCE_DATE_EPOCH, which cpack-project.cmake sets
run("wixl" "${CMAKE_COMMAND}" -E env TZ=UTC
    "${OPROS_faketime}" -f "@${now} i0"
    "${OPROS_wixl}" -a x64 -D "Version=${CPACK_PACKAGE_VERSION}" -D "ProductCode=${product}"
    -D "UpgradeCode=${CPACK_OPROS_UPGRADE_CODE}" -D "Manufacturer=${CPACK_PACKAGE_VENDOR}"
    -D "Homepage=${CPACK_PACKAGE_HOMEPAGE_URL}" -o "${msi}" "${CPACK_OPROS_WXS}")
# The summary's other fields as wixl wrote them (the platform and language
# one argument: not through run(), which would split it).
execute_process(COMMAND "${OPROS_msibuild}" "${msi}" -s Opros "${CPACK_PACKAGE_VENDOR}" "x64;1033" "{${package}}"
                RESULT_VARIABLE status ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "msibuild failed (${status}):\n${out}")
endif()

set(CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
