#pragma once
// The poll window as designed: the form on the screen, the controls in its
// client area.

#include "geometry.h"

namespace testkit {

constexpr Rect kForm{353, 281, 684, 176};
constexpr Rect kYes{217, 120, 75, 25};  // Button1, "Да"
constexpr Rect kNo{393, 120, 75, 25};   // Button2, "Нет"

// The question sizes itself to its caption in Liberation Sans Narrow at
// -21 pixels: Xft measures it 456 x 25 (ascent and descent), GDI under
// Wine 456 x 23.
constexpr Rect kLabelOnX11{114, 32, 456, 25};
constexpr Rect kLabelOnWine{114, 32, 456, 23};

}  // namespace testkit
