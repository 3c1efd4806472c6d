# What keeps a build the same to the bit wherever and whenever it runs: no
# path of the source or build tree in the objects (file names in the debug
# information and __FILE__), and on Windows no time stamp in the executable's
# header, which its checksum covers too. Every target of ours gets it through
# opros_options.

add_library(opros_reproducible INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # The build tree may lie inside the source tree: the compilers take the
    # last map that matches, so it comes second.
    target_compile_options(opros_reproducible INTERFACE
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
if(MINGW)
    target_link_options(opros_reproducible INTERFACE "LINKER:--no-insert-timestamp")
endif()
