#include "unit1.h"

#include "random.h"
#include "widgets/core/published.h"

TForm1* Form1 = nullptr;

namespace {
const TPublishedField fields[] = {
    PublishedField<&TForm1::Button1>("Button1"),
    PublishedField<&TForm1::Button2>("Button2"),
    PublishedField<&TForm1::Label1>("Label1"),
};
const TPublishedMethod methods[] = {
    PublishedMethod<&TForm1::Button1Click>("Button1Click"),
    PublishedMethod<&TForm1::Button2Click>("Button2Click"),
    PublishedMethod<&TForm1::Button2MouseMove>("Button2MouseMove"),
};
}  // namespace

const TClass TForm1::Class{"TForm1", &TForm::Class, {}, fields, methods};

void TForm1::Button1Click(TObject* /*Sender*/) { Close(); }

void TForm1::Button2Click(TObject* /*Sender*/) {}

void TForm1::Button2MouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, std::int32_t /*X*/,
                              std::int32_t /*Y*/) {
    // Anywhere inside the window, 5 pixels clear of the left and top edges.
    int rx = Form1->Width() - 10 - Button2->Width();
    Button2->SetLeft(Random(rx) + 5);
    int ry = Form1->Height() - 10 - Button2->Height();
    Button2->SetTop(Random(ry) + 5);
}
