/*
 * Never asks for zero bytes, since realloc may answer that with null.
 */
#include "memory.h"

#include <cstdlib>

#include "../platform.h"

void* checkedRealloc(void* p, std::size_t size) {
    void* q = std::realloc(p, size ? size : 1);
    if (!q) platform::fatal("out of memory");
    return q;
}
