// The class records of the library's components: what a window description
// may set on each, and which classes it may create.

#include "class_tables.h"

#include "forms.h"
#include "properties.h"
#include "stdctrls.h"

namespace {

// The cast checks nothing. It holds only if the object is of the class whose record lists the
// property, or of a descendant, so a setter must name the class its table belongs to.
template <class T>
T& as(TObject& o) {
    return static_cast<T&>(o);
}

constexpr int kMaxExtent = 32767;  // what every windowing system can hold

// Windows' values, so that a description means the same on every platform.
const TEnumValue charsets[] = {
    {"ANSI_CHARSET", 0},        {"DEFAULT_CHARSET", 1},     {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},        {"SHIFTJIS_CHARSET", 128},  {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},     {"GB2312_CHARSET", 134},    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},     {"TURKISH_CHARSET", 162},   {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},    {"ARABIC_CHARSET", 178},    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},   {"THAI_CHARSET", 222},      {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

const TEnumValue pitches[] = {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}};

// The setter casts the number straight to TFontQuality, so each value here must be one of its
// enumerators.
const TEnumValue qualities[] = {
    {"fqDefault", fqDefault},
    {"fqDraft", fqDraft},
    {"fqProof", fqProof},
    {"fqNonAntialiased", fqNonAntialiased},
    {"fqAntialiased", fqAntialiased},
    {"fqClearType", fqClearType},
    {"fqClearTypeNatural", fqClearTypeNatural},
};

// The names are what a description spells out; the numbers follow the enumerators, so reordering
// the enum does not disturb this table.
const TEnumValue borderStyles[] = {
    {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
    {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin},
};

// The lambdas capture nothing and receive the font as a plain TObject, which as<TFont> turns back.
// Height has a range on both sides of zero, so negative heights are allowed for.
const TPropInfo fontProps[] = {
    EnumProperty("CharSet", charsets,
                 [](TObject& o, int v) { as<TFont>(o).SetCharSet(TFontCharset(v)); }),
    IntegerProperty("Height", [](TObject& o, int v) { as<TFont>(o).SetHeight(v); },
                    -kMaxExtent, kMaxExtent),
    StringProperty("Name", [](TObject& o, StrView v) { as<TFont>(o).SetName(v); }),
    EnumProperty("Pitch", pitches,
                 [](TObject& o, int v) { as<TFont>(o).SetPitch(TFontPitch(v)); }),
    EnumProperty("Quality", qualities,
                 [](TObject& o, int v) { as<TFont>(o).SetQuality(TFontQuality(v)); }),
};

// Positions may be negative, for a control partly outside its parent, but sizes start at 0. Font
// has no setter: its entry returns the control's own font object, along with the class that
// describes it. The two events are assigned to their fields directly, while the other values go
// through setters.
const TPropInfo controlProps[] = {
    IntegerProperty("Left", [](TObject& o, int v) { as<TControl>(o).SetLeft(v); },
                    -kMaxExtent, kMaxExtent),
    IntegerProperty("Top", [](TObject& o, int v) { as<TControl>(o).SetTop(v); },
                    -kMaxExtent, kMaxExtent),
    IntegerProperty("Width", [](TObject& o, int v) { as<TControl>(o).SetWidth(v); },
                    0, kMaxExtent),
    IntegerProperty("Height", [](TObject& o, int v) { as<TControl>(o).SetHeight(v); },
                    0, kMaxExtent),
    StringProperty("Caption", [](TObject& o, StrView v) { as<TControl>(o).SetCaption(v); }),
    ObjectProperty("Font", TFont::Class, [](TObject& o) -> TPersistent* { return as<TControl>(o).Font(); }),
    BooleanProperty("ParentFont", [](TObject& o, int v) { as<TControl>(o).SetParentFont(v != 0); }),
    BooleanProperty("ParentColor", [](TObject& o, int v) { as<TControl>(o).SetParentColor(v != 0); }),
    BooleanProperty("Enabled", [](TObject& o, int v) { as<TControl>(o).SetEnabled(v != 0); }),
    EventProperty("OnClick", [](TObject& o, TNotifyEvent e) { as<TControl>(o).OnClick = e; }),
    EventProperty("OnMouseMove", [](TObject& o, TMouseMoveEvent e) { as<TControl>(o).OnMouseMove = e; }),
};

// These sit apart from controlProps because TLabel descends from TControl directly and so has no
// tab order or tab stop.
const TPropInfo winControlProps[] = {
    IntegerProperty("TabOrder", [](TObject& o, int v) { as<TWinControl>(o).SetTabOrder(v); },
                    0, kMaxExtent),
    BooleanProperty("TabStop", [](TObject& o, int v) { as<TWinControl>(o).SetTabStop(v != 0); }),
};

const TPropInfo labelProps[] = {
    BooleanProperty("AutoSize", [](TObject& o, int v) { as<TLabel>(o).SetAutoSize(v != 0); }),
};

// The client size is offered besides the Width and Height that a form inherits through TWinControl
// from TControl.
const TPropInfo formProps[] = {
    EnumProperty("BorderStyle", borderStyles,
                 [](TObject& o, int v) { as<TForm>(o).SetBorderStyle(TFormBorderStyle(v)); }),
    IntegerProperty("ClientWidth", [](TObject& o, int v) { as<TForm>(o).SetClientWidth(v); },
                    0, kMaxExtent),
    IntegerProperty("ClientHeight", [](TObject& o, int v) { as<TForm>(o).SetClientHeight(v); },
                    0, kMaxExtent),
    StringProperty("LibraryVersion", [](TObject& o, StrView v) { as<TForm>(o).SetLibraryVersion(v); }),
};

// Gives each class a plain function whose address fits the registration table. T needs a
// constructor that takes its owner.
template <class T>
TComponent* create(TComponent* owner) {
    return new T(owner);
}

}  // namespace

// Each record names its class, its parent's record and the properties the class itself adds. A new
// property belongs in the table of the highest class that has its setter, so that descendants
// share it through the parent link.
const TClass TFont::Class{"TFont", &TPersistent::Class, fontProps};
const TClass TControl::Class{"TControl", &TComponent::Class, controlProps};
const TClass TWinControl::Class{"TWinControl", &TControl::Class, winControlProps};
// Adds no table: what can be set on a button comes from TWinControl and TControl.
const TClass TButton::Class{"TButton", &TWinControl::Class};
const TClass TLabel::Class{"TLabel", &TControl::Class, labelProps};
const TClass TForm::Class{"TForm", &TWinControl::Class, formProps};
// Its parent is TComponent, so none of the control properties apply to it.
const TClass TApplication::Class{"TApplication", &TComponent::Class};

// A class needs an entry here as well as a record before it can be created by name. TForm and
// TApplication have records but no entry. The array is static because FindComponentClass hands out
// pointers to its entries, which must outlive the call.
TTable<TRegisteredClass> RegisteredClasses() {
    static const TRegisteredClass registered[] = {
        {&TButton::Class, create<TButton>},
        {&TLabel::Class, create<TLabel>},
    };
    return registered;
}

// Null means the name is not registered, which is also the answer for "TForm", so the caller must
// test the result before using it.
const TRegisteredClass* FindComponentClass(StrView name) {
    for (const TRegisteredClass& r : RegisteredClasses())
        if (name == r.Class->Name) return &r;
    return nullptr;
}
