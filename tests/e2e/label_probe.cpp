// Builds the poll window from its real description with the real X11
// backend, without showing it, and prints where its label stands and how
// big the font made it: "Label1 LEFT TOP WIDTH HEIGHT".

#include <cstdio>

#include "unit1.h"

int main() {
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    TLabel* l = Form1->Label1;
    std::printf("Label1 %d %d %d %d\n", l->Left(), l->Top(), l->Width(), l->Height());
    return 0;
}
