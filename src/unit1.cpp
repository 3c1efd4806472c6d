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

namespace {

constexpr int kMargin = 5;

// A place a draw gives a coordinate in a range of n: Random(n) + kMargin.
int DrawnPlace(int n) { return Random(n) + kMargin; }

// The places DrawnPlace can give, low and high: Random(n) gives 0 .. n - 1,
// 0 for n = 0, and n + 1 .. 0 for a negative n.
struct Span {
    int low, high;
};
Span DrawnPlaces(int n) {
    if (n > 0) return {kMargin, n - 1 + kMargin};
    if (n == 0) return {kMargin, kMargin};
    return {n + 1 + kMargin, kMargin};
}

int Nearest(int v, Span s) { return v < s.low ? s.low : v > s.high ? s.high : v; }

}  // namespace

void TForm1::Button1Click(TObject* /*Sender*/) { Close(); }

void TForm1::Button2Click(TObject* /*Sender*/) {}

void TForm1::Button2MouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, std::int32_t /*X*/,
                              std::int32_t /*Y*/) {
    // Anywhere inside the window, 5 pixels clear of the left and top edges.
    int rx = Form1->Width() - 2 * kMargin - Button2->Width();
    Button2->SetLeft(DrawnPlace(rx));
    int ry = Form1->Height() - 2 * kMargin - Button2->Height();
    Button2->SetTop(DrawnPlace(ry));
}

void TForm1::Resized() {
    TForm::Resized();
    // A window manager may resize the window in spite of its hints. "Нет"
    // stays where the user can reach it: if it no longer lies inside, it
    // goes to the nearest place a draw could give, and takes no draw.
    if (Loading() || !Button2) return;
    if (TRect{0, 0, ClientWidth(), ClientHeight()}.Contains(Button2->BoundsRect())) return;
    Span x = DrawnPlaces(Width() - 2 * kMargin - Button2->Width());
    Span y = DrawnPlaces(Height() - 2 * kMargin - Button2->Height());
    Button2->SetBounds(Nearest(Button2->Left(), x), Nearest(Button2->Top(), y), Button2->Width(),
                       Button2->Height());
}
