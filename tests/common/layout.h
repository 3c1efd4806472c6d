#pragma once
// The poll window as designed: the form on the screen, the controls in its
// client area.

#include "geometry.h"

namespace testkit {

constexpr Rect kForm{353, 281, 684, 176};
constexpr Rect kYes{217, 120, 75, 25};  // Button1, "Да"
constexpr Rect kNo{393, 120, 75, 25};   // Button2, "Нет"

// The question, in the face the description asks for: "Arial Narrow" at
// -21 pixels. It sizes itself to its caption, so its box is what that face
// measures: on X11 whatever fontconfig resolves the name to on the machine
// (Liberation Sans Narrow on Debian 12: 456 x 25, ascent and descent, at
// the place below), under Wine Liberation Sans Narrow by GDI, 456 x 23.
constexpr const char* kQuestion = "Довольны ли Вы современной системой образования?";
constexpr const char* kQuestionFamily = "Arial Narrow";
constexpr double kQuestionPixels = 21;
constexpr Point kLabelPlace{114, 32};
constexpr Rect kLabelOnWine{114, 32, 456, 23};

}  // namespace testkit
