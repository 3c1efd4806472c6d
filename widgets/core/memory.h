#pragma once
// Allocation that cannot return null: running out of memory ends the program
// (platform::fatal) instead of a crash further on.

#include <cstddef>

void* checkedRealloc(void* p, std::size_t size);
