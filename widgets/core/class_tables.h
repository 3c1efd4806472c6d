#pragma once

#include "classes.h"

// The component class of that name that a window description may create;
// null when there is none.
const TClass* FindComponentClass(StrView name);
