// The application icon as _NET_WM_ICON.

#include "x11.h"

void x11::setIcon(::Window) {}
