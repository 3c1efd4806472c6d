// Resources: the files the build embeds in the executable, by name.

#include <cstring>

#include "../platform.h"
#include "embedded.h"

StrView platform::findResource(const char* name) {
    for (const EmbeddedResource* r = embeddedResources; r->name; ++r)
        if (std::strcmp(r->name, name) == 0)
            return StrView(reinterpret_cast<const char*>(r->data), r->size);
    return StrView();
}
