#include "memory.h"

#include <cstdio>
#include <cstdlib>

void* checkedRealloc(void* p, std::size_t size) {
    void* q = std::realloc(p, size ? size : 1);
    if (!q) {
        std::fputs("out of memory\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
    return q;
}
