# The hardening a Debian package is expected to have (dpkg-buildflags with
# hardening=+all): fortified libc calls, a strong stack protector, format
# strings checked, full RELRO and a position-independent executable. It goes
# to every target of ours through opros_options.
#
# ELF only: the MinGW build has its own defaults from the linker (ASLR with
# high entropy, DEP), and its stack protector would need libssp besides.

if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

target_compile_options(opros_options INTERFACE
    -fstack-protector-strong -Wformat -Werror=format-security -fPIE)
target_link_options(opros_options INTERFACE -pie "LINKER:-z,relro" "LINKER:-z,now")
# Relative relocations packed (DT_RELR): a PIE's tables of pointers cost a word
# each instead of three, and less work for the loader at start-up.
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" OPROS_HAVE_PACKED_RELOCS)
if(OPROS_HAVE_PACKED_RELOCS)
    target_link_options(opros_options INTERFACE "LINKER:-z,pack-relative-relocs")
endif()

# glibc fortifies only optimised code, and the sanitizers bring checks of
# their own that its wrappers would hide.
if(NOT OPROS_SANITIZE)
    target_compile_definitions(opros_options INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

# What newer Debian releases add on x86-64, where the compiler has it.
check_cxx_compiler_flag(-fstack-clash-protection OPROS_HAVE_STACK_CLASH_PROTECTION)
if(OPROS_HAVE_STACK_CLASH_PROTECTION)
    target_compile_options(opros_options INTERFACE -fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    check_cxx_compiler_flag(-fcf-protection OPROS_HAVE_CF_PROTECTION)
    if(OPROS_HAVE_CF_PROTECTION)
        target_compile_options(opros_options INTERFACE -fcf-protection)
    endif()
endif()
