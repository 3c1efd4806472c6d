#pragma once
// The reader of window descriptions.
//
// A description is UTF-8 text: one component, the form, with its properties
// and the components it holds, each in braces.
//
//   # comment
//   Form1: TForm1 {
//     Caption = "Form1"           # a string, with \" \\ \n \t escapes
//     Left = 353                  # an integer
//     BorderStyle = bsNone        # a name: an enumeration value, True/False
//     Button1: TButton {
//       Font.Height = -21         # a property of a property
//       OnClick = Button1Click    # a method the form class publishes
//     }
//   }
//
// Components are created in the order they stand, each owned by the form and
// stored in the form's published field of the same name.

#include "text.h"

class TForm;

// Builds `form` from `text`. False on the first fault, with a message
// "RESOURCE:LINE:COLUMN: what is wrong". The form may then be half built;
// destroying it frees all that was made.
bool ReadDescription(TForm& form, StrView resource, StrView text, String& error);
