# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE), from
# the CPACK_ variables that cmake/packaging.cmake sets.

# Every member's time and the .deb's own time stamps: the release's; and as
# the zip's times are local ones, in one time zone for all.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_OPROS_SOURCE_DATE_EPOCH}")
endif()
set(ENV{TZ} UTC)

if(CPACK_GENERATOR STREQUAL "DEB")
    # dpkg-shlibdeps names the libraries the program links, we name what it
    # cannot see; a package named by both is named once, with the higher of
    # the bounds. CPackDeb would list both.
    set(dir "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps")
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}/debian")
    file(WRITE "${dir}/debian/control" "Source: opros\n\nPackage: opros\nArchitecture: any\n")
    execute_process(COMMAND dpkg-shlibdeps -O "${CPACK_OPROS_SHLIBDEPS_OF}" WORKING_DIRECTORY "${dir}"
                    OUTPUT_VARIABLE found ERROR_VARIABLE why RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REMOVE_RECURSE "${dir}")
    if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=(.+)$")
        message(FATAL_ERROR "dpkg-shlibdeps could not tell the libraries of ${CPACK_OPROS_SHLIBDEPS_OF}: ${why}")
    endif()
    string(REPLACE ", " ";" depends "${CMAKE_MATCH_1};${CPACK_DEBIAN_PACKAGE_DEPENDS}")
    string(REPLACE "," ";" depends "${depends}")
    list(TRANSFORM depends STRIP)
    list(REMOVE_ITEM depends "")

    set(names "")
    foreach(item IN LISTS depends)
        if(NOT item MATCHES "^([a-z0-9][a-z0-9.+-]+)( \\(>= ([^)]+)\\))?$")
            # Any other relation is kept as it is.
            list(APPEND names "${item}")
            set("kept_${item}" "")
            continue()
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(bound "${CMAKE_MATCH_3}")
        if(NOT DEFINED "kept_${name}")
            list(APPEND names "${name}")
            set("kept_${name}" "${bound}")
        elseif(NOT bound STREQUAL "")
            set(higher FALSE)
            if(NOT "${kept_${name}}" STREQUAL "")
                execute_process(COMMAND dpkg --compare-versions "${bound}" gt "${kept_${name}}" RESULT_VARIABLE higher)
            endif()
            if("${kept_${name}}" STREQUAL "" OR higher EQUAL 0)
                set("kept_${name}" "${bound}")
            endif()
        endif()
    endforeach()
    list(SORT names)
    set(merged "")
    foreach(name IN LISTS names)
        if("${kept_${name}}" STREQUAL "")
            list(APPEND merged "${name}")
        else()
            list(APPEND merged "${name} (>= ${kept_${name}})")
        endif()
    endforeach()
    list(JOIN merged ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
