#pragma once
// The table of files that the build embeds in the executable (see
// cmake/embed.cmake); the last entry has a null name.

#include <cstddef>

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResource embeddedResources[];
