/*
 * Creates the form in Form1, which its handlers use, before running the message loop.
 */
#include "unit1.h"

int main() {
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    Application->Run();
    return 0;
}
