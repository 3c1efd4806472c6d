#pragma once
// The poll window.

#include <cstdint>

#include "widgets/core/forms.h"
#include "widgets/core/stdctrls.h"

class TForm1 : public TForm {
public:
    static const TClass Class;
    const TClass& ClassType() const override { return Class; }

    // Made from the window description when the form is created.
    TButton* Button1 = nullptr;  // "Да"
    TButton* Button2 = nullptr;  // "Нет", which evades the pointer
    TLabel* Label1 = nullptr;    // the question

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button2MouseMove(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y);

    explicit TForm1(TComponent* Owner) : TForm(Owner) {}

protected:
    void Resized() override;
};

extern TForm1* Form1;
