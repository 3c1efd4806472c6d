# Embeds files in an executable as named resources, found at run time through
# the table declared in widgets/posix/embedded.h.
#
#   embed_resources(<target> <NAME> <file> [<NAME> <file> ...])
#
# Run as a script (cmake -P) it writes the table; the build does that.

if(CMAKE_SCRIPT_MODE_FILE)
    set(body "// Made by cmake/embed.cmake; do not edit.\n#include \"widgets/posix/embedded.h\"\n\n")
    set(table "")
    set(index 0)
    string(REPLACE "|" ";" RESOURCES "${RESOURCES}")
    while(RESOURCES)
        list(POP_FRONT RESOURCES name file)
        file(READ "${file}" hex HEX)
        string(LENGTH "${hex}" length)
        math(EXPR size "${length} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
        string(APPEND body "static const unsigned char r${index}[] = {\n${bytes}0};\n")
        string(APPEND table "    {\"${name}\", r${index}, ${size}},\n")
        math(EXPR index "${index} + 1")
    endwhile()
    string(APPEND body "\nextern const EmbeddedResource embeddedResources[] = {\n${table}    {nullptr, nullptr, 0},\n};\n")
    file(WRITE "${OUTPUT}.tmp" "${body}")
    file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
    file(REMOVE "${OUTPUT}.tmp")
    return()
endif()

set(EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(embed_resources target)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
    set(pairs "")
    set(files "")
    set(rest ${ARGN})
    while(rest)
        list(POP_FRONT rest name file)
        cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND pairs "${name}" "${file}")
        list(APPEND files "${file}")
    endwhile()
    list(JOIN pairs "|" pairs)  # a list would be split into arguments
    add_custom_command(
        OUTPUT "${out}"
        COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${out}" "-DRESOURCES=${pairs}" -P "${EMBED_SCRIPT}"
        DEPENDS ${files} "${EMBED_SCRIPT}"
        COMMENT "Embedding resources in ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${out}")
endfunction()
