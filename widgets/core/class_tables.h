#pragma once

#include "classes.h"

// A class a window description may create, and how.
struct TRegisteredClass {
    const TClass* Class;
    TComponent* (*Create)(TComponent* Owner);
};

// The one table of them.
TTable<TRegisteredClass> RegisteredClasses();
// The registered class of that name; null when there is none.
const TRegisteredClass* FindComponentClass(StrView name);
