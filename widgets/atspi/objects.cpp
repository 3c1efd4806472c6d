// The objects screen readers read: the application, its forms and their
// controls, each served from what the core's accessible model says of it.
// Nothing here knows a control class: roles and states are mapped from the
// model by switch, actions by the model's own table. Every number that comes
// from the bus is checked before it takes part in arithmetic.

#include <errno.h>  // program_invocation_short_name

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../core/forms.h"
#include "atspi.h"
#include "internal.h"
#include "wire.h"

namespace atspi {

namespace {

// ---- the model, mapped

// AtspiRole, as at-spi2-core numbers them.
enum class AtspiRole : std::uint32_t { Dialog = 16, Label = 29, PushButton = 43, Unknown = 67, Application = 75 };

// One row holds both forms of a role, so what GetRole and GetRoleName answer cannot disagree.
struct RoleName {
    AtspiRole number;
    const char* name;
};

// A role the model adds is an error here until it is mapped.
RoleName roleOf(TAccessibleRole r) {
    switch (r) {
        case TAccessibleRole::Unknown: return {AtspiRole::Unknown, "unknown"};
        case TAccessibleRole::Application: return {AtspiRole::Application, "application"};
        case TAccessibleRole::Dialog: return {AtspiRole::Dialog, "dialog"};
        case TAccessibleRole::Label: return {AtspiRole::Label, "label"};
        case TAccessibleRole::PushButton: return {AtspiRole::PushButton, "push button"};
    }
    return {AtspiRole::Unknown, "unknown"};
}

// AtspiStateType: bits of the two words of a state set.
enum class AtspiState : unsigned {
    // These are bit positions, not masks: Focusable, 11, is sent as 1u << 11 in the first word,
    // and a position of 32 or more would fall into the second.
    Active = 1,
    Enabled = 8,
    Focusable = 11,
    Focused = 12,
    Sensitive = 24,
    Showing = 25,
    Visible = 30,
};

// A state the model adds is an error here until it is mapped.
AtspiState stateOf(TAccessibleState s) {
    switch (s) {
        case asActive: return AtspiState::Active;
        case asEnabled: return AtspiState::Enabled;
        case asFocusable: return AtspiState::Focusable;
        case asFocused: return AtspiState::Focused;
        case asSensitive: return AtspiState::Sensitive;
        case asShowing: return AtspiState::Showing;
        case asVisible: return AtspiState::Visible;
    }
    return AtspiState::Visible;  // not reached: every state is mapped above
}

// AtspiComponentLayer.
constexpr std::uint32_t kLayerWidget = 3;
constexpr std::uint32_t kLayerWindow = 7;

// Bit i belongs to entry i of kInterfaceNames: 1u << 3 is kAction, and entry 3 is the Action
// interface. The two must change together. The values must also fit the unsigned char in which
// Method and PropertyName keep them.
enum Iface : unsigned {
    kAccessible = 1,
    kApplication = 2,
    kComponent = 4,
    kAction = 8,
    kText = 16,
    kProperties = 32,
};

// Decides which handlers can run on an object. Those under kComponent, kAction and kText use
// o.control without a null check, which holds because the application, whose control is null, does
// not get these bits here.
unsigned interfacesOf(const Object& o) {
    if (!o.control) return kAccessible | kApplication | kProperties;
    unsigned s = kAccessible | kComponent | kProperties;
    if (o.control->AccessibleActions().Count > 0) s |= kAction;
    if (o.control->AccessibleHasText()) s |= kText;
    return s;
}

// The longest entry, that of Properties, has 31 characters and fills its row of 32 with the
// terminator; a longer name needs a wider row.
const char kInterfaceNames[][32] = {
    "org.a11y.atspi.Accessible", "org.a11y.atspi.Application", "org.a11y.atspi.Component",
    "org.a11y.atspi.Action",     "org.a11y.atspi.Text",        "org.freedesktop.DBus.Properties",
};

// Gives the one bit of a known interface, and 0 for null or an unknown name. A 0 has no bit in
// common with interfacesOf(), so an unknown name fails the same test as an interface the object
// lacks.
unsigned interfaceNamed(const char* name) {
    if (!name) return 0;
    for (unsigned i = 0; i < sizeof kInterfaceNames / sizeof *kInterfaceNames; ++i)
        if (std::strcmp(name, kInterfaceNames[i]) == 0) return 1u << i;
    return 0;
}

// ---- the tree

bool isForm(const TControl* c) { return c && c->InheritsFrom(TForm::Class); }

// The application may own components that are not forms, and these are skipped here just as in
// formAt(), so that the count and the indexes agree.
int formCount() {
    int n = 0;
    if (Application)
        for (int i = 0; i < Application->ComponentCount(); ++i) n += isForm(As<TControl>(Application->Components(i)));
    return n;
}

// `index` counts forms only: with a non-form, form A and form B as components, index 1 gives form
// B. The order of the test matters, since index is lowered only when the component is a form.
TControl* formAt(int index) {
    if (!Application || index < 0) return nullptr;
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* c = As<TControl>(Application->Components(i));
        if (isForm(c) && index-- == 0) return c;
    }
    return nullptr;
}

// A control that is not a TWinControl cannot hold others and so counts 0.
int childCount(const Object& o) {
    if (!o.control) return formCount();
    auto* w = As<TWinControl>(o.control);
    return w ? w->ControlCount() : 0;
}

// On failure `out` is set to a null control for the application but left as it was for a control,
// so callers must go by the result and not by `out`.
bool childAt(const Object& o, int index, Object& out) {
    if (!o.control) {
        out.control = formAt(index);
        return out.control != nullptr;
    }
    auto* w = As<TWinControl>(o.control);
    if (!w || index < 0) return false;
    for (TControl* c = w->FirstChild(); c; c = c->NextSibling())
        if (index-- == 0) {
            out.control = c;
            return true;
        }
    return false;
}

// The application has no index here, and neither has a control with no parent that is not one of
// the application's forms: both give -1. A form's index counts among the forms, as formAt() does.
int indexInParent(const Object& o) {
    if (!o.control) return -1;
    if (TWinControl* p = o.control->Parent()) {
        int i = 0;
        for (TControl* c = p->FirstChild(); c; c = c->NextSibling(), ++i)
            if (c == o.control) return i;
        return -1;
    }
    for (int i = 0; TControl* f = formAt(i); ++i)
        if (f == o.control) return i;
    return -1;
}

// Going up, a control leads to its parent, a form to the application and the application to the
// registry's desktop. A control with no parent that is no form gets the null path under the
// program's own bus name, so the reply still carries a reference.
void putParent(DBusMessageIter* it, const Object& o) {
    if (!o.control) return putRef(it, desktopName(), desktopPath());
    if (TWinControl* p = o.control->Parent()) return putRef(it, Object{p});
    if (isForm(o.control)) return putRef(it, Object{});
    putRef(it, dbus_bus_get_unique_name(connection()), kNullPath);
}

// The pointer is borrowed from the control's string or from the C library; use it before the name
// can change.
const char* nameOf(const Object& o) {
    return o.control ? o.control->AccessibleName().c_str() : program_invocation_short_name;
}

TAccessibleRole roleOfObject(const Object& o) {
    return o.control ? o.control->AccessibleRole() : TAccessibleRole::Application;
}

// ---- geometry

enum CoordType : std::uint32_t { kScreen = 0, kWindow = 1, kParent = 2 };

// A control without a parent is its own top, so a form's rectangle in window coordinates starts at
// 0, 0.
const TControl* topOf(const TControl& c) {
    const TControl* t = &c;
    while (t->Parent()) t = t->Parent();
    return t;
}

// Only the place depends on the coordinate type; the size stays the same. A control at 130, 90 on
// the screen whose parent is at 100, 50 is at 30, 40 under kParent. Under kParent a control with
// no parent keeps its screen place, and a type that is none of the three is treated as the screen.
Rect rectIn(const TControl& c, std::uint32_t coords) {
    Rect r = screenRect(c);
    if (coords == kWindow) {
        Rect top = screenRect(*topOf(c));
        r.x -= top.x;
        r.y -= top.y;
    } else if (coords == kParent && c.Parent()) {
        Rect p = screenRect(*c.Parent());
        r.x -= p.x;
        r.y -= p.y;
    }
    return r;
}

// Wide enough for a point from the bus moved by a window's place.
bool contains(const Rect& r, long long x, long long y) {
    // The right and bottom edges are outside: with x 10 and width 20 the points 10 to 29 are in,
    // so controls side by side never both hold a point. A rectangle without width or height holds
    // none. The sums are made in long long so that they cannot overflow an int.
    return x >= r.x && y >= r.y && x < (long long)r.x + r.width && y < (long long)r.y + r.height;
}

// ---- text: offsets count characters, the caption is UTF-8

struct Text {
    // Borrows the caption's bytes, so it is good only while the caption stays unchanged; the
    // handlers build one anew for each call.
    const char* s;
    int bytes;
    int chars;
};

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 is one for each character.
// The bytes C3 A9 21 make three bytes but two characters.
Text textOf(const TControl& c) {
    const String& t = c.AccessibleName();
    Text r{t.c_str(), int(t.size()), 0};
    for (int i = 0; i < r.bytes; ++i) r.chars += (static_cast<unsigned char>(r.s[i]) & 0xC0) != 0x80;
    return r;
}

// The result may equal t.chars, the place after the last character, which byteAt() turns into
// t.bytes.
int clampOffset(const Text& t, int offset) { return offset < 0 ? 0 : offset > t.chars ? t.chars : offset; }

// The byte at which character `offset` starts.
int byteAt(const Text& t, int offset) {
    // Counts the bytes that begin a character. In C3 A9 21, offset 1 gives byte 2, because A9 is
    // passed over. An offset that is negative or past the end gives t.bytes, so a negative one has
    // to be clamped first if it is to mean the start.
    int b = 0;
    for (int n = 0; b < t.bytes; ++b) {
        if ((static_cast<unsigned char>(t.s[b]) & 0xC0) == 0x80) continue;
        if (n++ == offset) return b;
    }
    return t.bytes;
}

// The first byte tells the length of the sequence. E2 82 AC has three bytes, whose low bits 2, 02
// and 2C join to U+20AC. Past the end, the answer is 0.
std::uint32_t codePointAt(const Text& t, int offset) {
    int b = byteAt(t, offset);
    if (b >= t.bytes) return 0;
    // Bytes beyond the caption read as 0, so a sequence cut short at its end does not lead to a
    // read outside it.
    auto u = [&](int i) { return b + i < t.bytes ? std::uint32_t(static_cast<unsigned char>(t.s[b + i])) : 0u; };
    std::uint32_t c = u(0);
    if (c < 0x80) return c;
    if (c < 0xE0) return ((c & 0x1F) << 6) | (u(1) & 0x3F);
    if (c < 0xF0) return ((c & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
    return ((c & 0x07) << 18) | ((u(1) & 0x3F) << 12) | ((u(2) & 0x3F) << 6) | (u(3) & 0x3F);
}

// Only U+0020 parts words; a tab or a no-break space counts as part of a word.
bool spaceAt(const Text& t, int offset) { return codePointAt(t, offset) == ' '; }

// The span [start, end) of the unit around `offset`: a character, a word
// (a run of non-spaces, or of spaces) or, for a one-line text, all of it.
enum Unit { kChar, kWord, kAll };

// In "OK now", offset 3 gives the word [3, 6), and offset 2 gives the space between, [2, 3). The
// result always satisfies 0 <= start <= end <= t.chars, which putSubstring() relies on.
void span(const Text& t, int offset, Unit unit, int& start, int& end) {
    if (offset < 0 || offset >= t.chars) {
        // Outside the text the span is empty and lies at the nearer end: offset 9 of 6 characters
        // gives [6, 6). An empty text comes here for every offset. Only kAll still takes in the
        // whole text.
        start = end = clampOffset(t, offset);
        if (unit == kAll) start = 0, end = t.chars;
        return;
    }
    if (unit == kAll) {
        start = 0;
        end = t.chars;
    } else if (unit == kChar) {
        start = offset;
        end = offset + 1;
    } else {
        // The span grows both ways for as long as the neighbours are of the same kind, space or
        // not, as the character it started from.
        bool sp = spaceAt(t, offset);
        start = offset;
        while (start > 0 && spaceAt(t, start - 1) == sp) --start;
        end = offset + 1;
        while (end < t.chars && spaceAt(t, end) == sp) ++end;
    }
}

// AtspiTextGranularity (char, word, then sentence, line, paragraph) and the
// older AtspiTextBoundaryType (char, word start and end, then sentence and
// line) to a unit.
constexpr std::uint32_t kGranularityChar = 0, kGranularityWord = 1;
constexpr std::uint32_t kBoundaryChar = 0, kBoundaryWordEnd = 2;
// A number that neither function knows becomes kAll and not an error. In unitOfBoundary() the test
// against kBoundaryWordEnd takes in both 1 and 2, word start and word end, because 0 has already
// been dealt with.
Unit unitOfGranularity(std::uint32_t g) { return g == kGranularityChar ? kChar : g == kGranularityWord ? kWord : kAll; }
Unit unitOfBoundary(std::uint32_t b) { return b == kBoundaryChar ? kChar : b <= kBoundaryWordEnd ? kWord : kAll; }

// `start` must not lie after `end`, since their distance is cast to an unsigned size; callers
// clamp and order them first. The copy supplies the terminator that put() needs in the middle of a
// caption.
void putSubstring(DBusMessageIter* it, const Text& t, int start, int end) {
    int b0 = byteAt(t, start), b1 = byteAt(t, end);
    String s(StrView(t.s + b0, std::size_t(b1 - b0)));
    put(it, s.c_str());
}

// A substring and where it starts and ends.
void putSpan(DBusMessageIter* out, const Text& t, int start, int end) {
    putSubstring(out, t, start, end);
    put(out, std::int32_t(start));
    put(out, std::int32_t(end));
}

// Character extents, shared out evenly over the text's bounds: the bridge
// has no glyph metrics, and a screen reader uses these only to point.
Rect rangeRect(const TControl& c, const Text& t, int start, int end, std::uint32_t coords) {
    Rect r = rectIn(c, coords);
    // Without characters there is nothing to share out, and the division below would be by zero.
    if (t.chars == 0) return {r.x, r.y, 0, r.height};
    // Both edges are measured from the start of the text, not by adding up a rounded width, so
    // neighbouring characters meet without a gap: a width of 100 over 3 characters has its edges
    // at 0, 33, 66 and 100.
    int x0 = r.x + r.width * start / t.chars, x1 = r.x + r.width * end / t.chars;
    return {x0, r.y, x1 - x0, r.height};
}

// ---- messages



// x, y, width and height as four arguments, or as a struct (iiii).
void putFour(DBusMessageIter* out, const Rect& r) {
    for (int n : {r.x, r.y, r.width, r.height}) put(out, std::int32_t(n));
}

void putRect(DBusMessageIter* it, const Rect& r) {
    DBusMessageIter s;
    // libdbus takes no signature for a struct but works it out from what is appended. The outer
    // iterator must not be appended to until the struct is closed.
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &s);
    putFour(&s, r);
    dbus_message_iter_close_container(it, &s);
}

// An array without elements must still name their type, so the map of strings to strings is
// spelled out.
void putEmptyAttributes(DBusMessageIter* it) {
    DBusMessageIter a;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{ss}", &a);
    dbus_message_iter_close_container(it, &a);
}

// The arguments of a call whose signature has been checked.
struct Args {
    // Each read moves on to the next argument. Handlers therefore read in the order of the
    // signature, and never twice within one argument list, where C++ leaves the order of
    // evaluation open.
    DBusMessageIter it;
    // False for a call without arguments; every read then gives zero or null.
    bool any;
    explicit Args(DBusMessage* m) { any = dbus_message_iter_init(m, &it); }
    std::int32_t i() { return basic<std::int32_t>(); }
    std::uint32_t u() { return basic<std::uint32_t>(); }
    const char* s() { return basic<const char*>(); }
    template <class T>
    T basic() {
        // libdbus writes as many bytes as the argument's type on the wire has, whatever T is. That
        // is why the signature must match before a handler runs: a larger value would be written
        // past the end of v.
        T v{};
        if (any) {
            dbus_message_iter_get_basic(&it, &v);
            dbus_message_iter_next(&it);
        }
        return v;
    }
};

constexpr const char* kInvalidArgs = DBUS_ERROR_INVALID_ARGS;

// One method: its interface, name, argument signature and what it does.
// The handler appends its reply to `out`, or returns an error name.
using Handler = const char* (*)(const Object& o, Args& in, DBusMessageIter* out);

// Names held in place rather than pointed to: a pointer in a table costs a
// relocation at start-up, a screen reader or not.
struct Method {
    // `iface` holds one Iface bit. The arrays are just wide enough, terminator included:
    // ScrollSubstringToPoint has 22 characters and the signature iiiiuuu has 7. A longer entry
    // does not compile until they are widened.
    unsigned char iface;
    char name[23];
    char signature[8];
    Handler run;
};

// Both words are sent even when no state is set, as for the application, which has no control to
// ask.
void putState(DBusMessageIter* out, const Object& o) {
    std::uint32_t words[2] = {0, 0};
    if (o.control) {
        TAccessibleStates s = o.control->AccessibleStates();
        for (unsigned i = 0; i < 32; ++i) {
            auto state = TAccessibleState(i);
            if (!s.Contains(state)) continue;
            auto bit = unsigned(stateOf(state));
            // The model's number and the bit sent are unrelated, so stateOf() stands between them.
            // For Showing, 25, this sets bit 25 of words[0].
            words[bit / 32] |= 1u << (bit % 32);
        }
    }
    DBusMessageIter a;
    dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "u", &a);
    putUint(&a, words[0]);
    putUint(&a, words[1]);
    dbus_message_iter_close_container(out, &a);
}

// Properties is left out of the list although it is served on every object.
void putInterfaces(DBusMessageIter* out, const Object& o) {
    DBusMessageIter a;
    dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "s", &a);
    unsigned set = interfacesOf(o) & ~unsigned(kProperties);
    for (unsigned i = 0; i < sizeof kInterfaceNames / sizeof *kInterfaceNames; ++i)
        if (set & (1u << i)) put(&a, kInterfaceNames[i]);
    dbus_message_iter_close_container(out, &a);
}

// Needs a control, which holds for its callers because they are all methods of kAction. The upper
// bound is excluded: with two actions, index 2 gives null, as does a negative one.
const TAccessibleAction* actionAt(const Object& o, std::int32_t index) {
    TTable<TAccessibleAction> t = o.control->AccessibleActions();
    return index >= 0 && std::size_t(index) < t.Count ? &t.Items[index] : nullptr;
}

// The unit before (or after) the one at an offset.
const char* adjacentText(const Object& o, Args& in, DBusMessageIter* out, bool after) {
    Text t = textOf(*o.control);
    int offset = in.i(), start, end;
    Unit unit = unitOfBoundary(in.u());
    span(t, offset, unit, start, end);
    // The unit at the offset is found first, and then the one that touches it. In "OK now", the
    // word after offset 0 is looked up at 2, the end of [0, 2), and is the space [2, 3). Where
    // there is no neighbour, as at either end of the text or with kAll, an empty span at that end
    // goes out.
    if (after && (unit == kAll || end >= t.chars)) start = end = t.chars;
    else if (!after && (unit == kAll || start == 0)) end = start;
    else span(t, after ? end : start - 1, unit, start, end);
    putSpan(out, t, start, end);
    return nullptr;
}

// Handlers that several methods share.
const char* refuse(const Object&, Args&, DBusMessageIter* out) {
    // The method is known but has no effect, so it answers false and not with an error.
    putBool(out, false);
    return nullptr;
}
const char* noAttributes(const Object&, Args&, DBusMessageIter* out) {
    putEmptyAttributes(out);
    return nullptr;
}
// Serves GetLocale and GetAttributeValue, whose arguments are left unread.
const char* emptyString(const Object&, Args&, DBusMessageIter* out) {
    put(out, "");
    return nullptr;
}
// Serves GetRoleName and GetLocalizedRoleName alike, so the localized name is the English one too.
const char* roleName(const Object& o, Args&, DBusMessageIter* out) {
    put(out, roleOf(roleOfObject(o)).name);
    return nullptr;
}
// Also shared by a plain and a localized method, which both send the name from the action table.
const char* actionName(const Object& o, Args& in, DBusMessageIter* out) {
    const TAccessibleAction* a = actionAt(o, in.i());
    if (!a) return kInvalidArgs;
    put(out, a->Name);
    return nullptr;
}
// The whole text is one run without attributes, from 0 to its length, whatever offset was asked
// for.
const char* attributeRun(const Object& o, Args&, DBusMessageIter* out) {
    putEmptyAttributes(out);
    put(out, std::int32_t(0));
    put(out, std::int32_t(textOf(*o.control).chars));
    return nullptr;
}

// ---- Accessible

const Method kMethods[] = {
    {kAccessible, "GetChildAtIndex", "i",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Object c;
         // An index without a child is answered with a null reference, so the reply has the same
         // type in both cases.
         if (childAt(o, in.i(), c)) putRef(out, c);
         else putRef(out, dbus_bus_get_unique_name(connection()), kNullPath);
         return nullptr;
     }},
    {kAccessible, "GetChildren", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         DBusMessageIter a;
         dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "(so)", &a);
         Object c;
         // The first index without a child ends the loop. Each childAt() walks from the first
         // child again, so the cost grows with the square of their number.
         for (int i = 0; childAt(o, i, c); ++i) putRef(&a, c);
         dbus_message_iter_close_container(out, &a);
         return nullptr;
     }},
    {kAccessible, "GetIndexInParent", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         put(out, std::int32_t(indexInParent(o)));
         return nullptr;
     }},
    {kAccessible, "GetRelationSet", "",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         DBusMessageIter a;
         dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "(ua(so))", &a);
         dbus_message_iter_close_container(out, &a);
         return nullptr;
     }},
    {kAccessible, "GetRole", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         putUint(out, std::uint32_t(roleOf(roleOfObject(o)).number));
         return nullptr;
     }},
    {kAccessible, "GetRoleName", "", roleName},
    {kAccessible, "GetLocalizedRoleName", "", roleName},
    {kAccessible, "GetState", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         putState(out, o);
         return nullptr;
     }},
    {kAccessible, "GetAttributes", "", noAttributes},
    {kAccessible, "GetApplication", "",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         // An Object with a null control is the application, which putRef() sends as the root
         // path.
         putRef(out, Object{});
         return nullptr;
     }},
    {kAccessible, "GetInterfaces", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         putInterfaces(out, o);
         return nullptr;
     }},

    // ---- Application

    {kApplication, "GetLocale", "u", emptyString},

    // ---- Component

    {kComponent, "Contains", "iiu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         int x = in.i(), y = in.i();
         putBool(out, contains(rectIn(*o.control, in.u()), x, y));
         return nullptr;
     }},
    {kComponent, "GetAccessibleAtPoint", "iiu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         long long x = in.i(), y = in.i();
         std::uint32_t coords = in.u();
         // The point in screen coordinates, then the deepest child there.
         Rect self = rectIn(*o.control, coords), screen = screenRect(*o.control);
         // `self` and `screen` are the same control in two systems, so their difference is the
         // shift between them: a control at 30, 40 in its parent and at 130, 90 on the screen
         // moves the point by 100, 50. For screen coordinates the shift is 0. The point is held in
         // long long, as an extreme one from the bus could overflow an int here.
         x += screen.x - self.x;
         y += screen.y - self.y;
         Object hit;
         // Each round goes one level down to the first child that holds the point, until none
         // does; where children overlap, the earlier one wins. `hit` stays null if not even a
         // direct child holds the point, and then the null reference is sent and not the control
         // itself.
         for (Object at = o, c;;) {
             bool deeper = false;
             for (int i = 0; childAt(at, i, c); ++i)
                 if (contains(screenRect(*c.control), x, y)) {
                     at = hit = c;
                     deeper = true;
                     break;
                 }
             if (!deeper) break;
         }
         if (hit.control) putRef(out, hit);
         else putRef(out, dbus_bus_get_unique_name(connection()), kNullPath);
         return nullptr;
     }},
    {kComponent, "GetExtents", "u",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         putRect(out, rectIn(*o.control, in.u()));
         return nullptr;
     }},
    {kComponent, "GetPosition", "u",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Rect r = rectIn(*o.control, in.u());
         put(out, std::int32_t(r.x));
         put(out, std::int32_t(r.y));
         return nullptr;
     }},
    {kComponent, "GetSize", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         put(out, std::int32_t(o.control->Width()));
         put(out, std::int32_t(o.control->Height()));
         return nullptr;
     }},
    {kComponent, "GetLayer", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         putUint(out, o.control->Parent() ? kLayerWidget : kLayerWindow);
         return nullptr;
     }},
    {kComponent, "GetMDIZOrder", "",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         // libdbus reads the value through the pointer in the size of its type, so the variable
         // must have exactly 16 bits.
         dbus_int16_t z = 0;
         dbus_message_iter_append_basic(out, DBUS_TYPE_INT16, &z);
         return nullptr;
     }},
    {kComponent, "GrabFocus", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         auto* w = As<TWinControl>(o.control);
         // `w` is null for a control that cannot take the focus at all. The answer tells that
         // SetFocus() was called, not that the focus did move.
         bool can = w && o.control->AccessibleStates().Contains(asFocusable);
         if (can) w->SetFocus();
         putBool(out, can);
         return nullptr;
     }},
    {kComponent, "GetAlpha", "",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         double alpha = 1.0;
         dbus_message_iter_append_basic(out, DBUS_TYPE_DOUBLE, &alpha);
         return nullptr;
     }},
    // The program places its controls itself.
    {kComponent, "SetExtents", "iiiiu", refuse},
    {kComponent, "SetPosition", "iiu", refuse},
    {kComponent, "SetSize", "ii", refuse},
    {kComponent, "ScrollTo", "u", refuse},
    {kComponent, "ScrollToPoint", "uii", refuse},

    // ---- Action

    {kAction, "GetName", "i", actionName},
    {kAction, "GetLocalizedName", "i", actionName},
    {kAction, "GetDescription", "i",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         const TAccessibleAction* a = actionAt(o, in.i());
         if (!a) return kInvalidArgs;
         put(out, a->Description);
         return nullptr;
     }},
    {kAction, "GetKeyBinding", "i",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         // The index is checked even though the binding is empty for each action, so that a bad
         // one gives the same error as in the other methods.
         if (!actionAt(o, in.i())) return kInvalidArgs;
         put(out, "");
         return nullptr;
     }},
    {kAction, "GetActions", "",
     [](const Object& o, Args&, DBusMessageIter* out) -> const char* {
         DBusMessageIter a, s;
         dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "(sss)", &a);
         // The third string of each struct is the key binding, empty here as in GetKeyBinding.
         for (const TAccessibleAction& act : o.control->AccessibleActions()) {
             dbus_message_iter_open_container(&a, DBUS_TYPE_STRUCT, nullptr, &s);
             put(&s, act.Name);
             put(&s, act.Description);
             put(&s, "");
             dbus_message_iter_close_container(&a, &s);
         }
         dbus_message_iter_close_container(out, &a);
         return nullptr;
     }},
    {kAction, "DoAction", "i",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         std::int32_t index = in.i();
         bool ok = actionAt(o, index) != nullptr;
         // The action has not run yet when the reply is built: true means only that the index was
         // good.
         if (ok) queueAction(*o.control, index);
         putBool(out, ok);
         return nullptr;
     }},

    // ---- Text

    {kText, "GetText", "ii",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         int start = in.i(), end = in.i();
         // A negative end stands for the end of the text, so 0 and -1 give all of it. An end
         // before the start gives an empty string: 4 and 2 become [4, 4).
         if (end < 0 || end > t.chars) end = t.chars;
         start = clampOffset(t, start);
         putSubstring(out, t, start, end < start ? start : end);
         return nullptr;
     }},
    {kText, "GetCharacterAtOffset", "i",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         int offset = in.i();
         put(out, std::int32_t(offset >= 0 && offset < t.chars ? codePointAt(t, offset) : 0));
         return nullptr;
     }},
    {kText, "GetStringAtOffset", "iu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         // This and GetTextAtOffset differ only in how the second number maps to a unit. The
         // offset is passed on unchecked because span() deals with one outside the text.
         int offset = in.i(), start, end;
         span(t, offset, unitOfGranularity(in.u()), start, end);
         putSpan(out, t, start, end);
         return nullptr;
     }},
    {kText, "GetTextAtOffset", "iu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         int offset = in.i(), start, end;
         span(t, offset, unitOfBoundary(in.u()), start, end);
         putSpan(out, t, start, end);
         return nullptr;
     }},
    {kText, "GetTextBeforeOffset", "iu",
     [](const Object& o, Args& in, DBusMessageIter* out) { return adjacentText(o, in, out, false); }},
    {kText, "GetTextAfterOffset", "iu",
     [](const Object& o, Args& in, DBusMessageIter* out) { return adjacentText(o, in, out, true); }},
    {kText, "GetAttributeValue", "is", emptyString},
    {kText, "GetAttributes", "i", attributeRun},
    {kText, "GetAttributeRun", "ib", attributeRun},
    {kText, "GetDefaultAttributes", "", noAttributes},
    {kText, "GetDefaultAttributeSet", "", noAttributes},
    {kText, "GetCharacterExtents", "iu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         int offset = clampOffset(t, in.i());
         // At the end of the text the range is empty, which gives a rectangle of no width at the
         // right edge.
         Rect r = rangeRect(*o.control, t, offset, offset < t.chars ? offset + 1 : offset, in.u());
         putFour(out, r);
         return nullptr;
     }},
    {kText, "GetRangeExtents", "iiu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         // Both offsets are clamped before rangeRect() multiplies them by the width. A range given
         // backwards becomes an empty one at its start.
         int start = clampOffset(t, in.i()), end = clampOffset(t, in.i());
         Rect r = rangeRect(*o.control, t, start, end < start ? start : end, in.u());
         putFour(out, r);
         return nullptr;
     }},
    {kText, "GetOffsetAtPoint", "iiu",
     [](const Object& o, Args& in, DBusMessageIter* out) -> const char* {
         Text t = textOf(*o.control);
         int x = in.i(), y = in.i();
         Rect r = rectIn(*o.control, in.u());
         int offset = -1;
         // The reverse of the even sharing in rangeRect(): 60 pixels into a width of 100 with 4
         // characters gives 60 * 4 / 100 = 2. contains() comes first, so the distance is known to
         // be at least 0 and below the width, which keeps the result below the number of
         // characters. A point outside gives -1.
         if (contains(r, x, y) && r.width > 0) offset = (x - r.x) * t.chars / r.width;
         put(out, std::int32_t(offset));
         return nullptr;
     }},
    {kText, "GetNSelections", "",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         put(out, std::int32_t(0));
         return nullptr;
     }},
    {kText, "GetSelection", "i",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         // There is no selection to choose from, so the index goes unread and the range is empty.
         put(out, std::int32_t(0));
         put(out, std::int32_t(0));
         return nullptr;
     }},
    // A label's text is not selectable, and it has no caret.
    {kText, "AddSelection", "ii", refuse},
    {kText, "RemoveSelection", "i", refuse},
    {kText, "SetSelection", "iii", refuse},
    {kText, "SetCaretOffset", "i", refuse},
    {kText, "GetBoundedRanges", "iiiiuuu",
     [](const Object&, Args&, DBusMessageIter* out) -> const char* {
         DBusMessageIter a;
         dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "(iisv)", &a);
         dbus_message_iter_close_container(out, &a);
         return nullptr;
     }},
    {kText, "ScrollSubstringTo", "iiu", refuse},
    {kText, "ScrollSubstringToPoint", "iiuii", refuse},
};

// ---- properties

// Every property, in the order putProperty() numbers them.
struct PropertyName {
    // CharacterCount, with 14 characters, fills the array together with its terminator.
    unsigned char iface;
    char name[15];
};
// The position in this table is the case number in putProperty() and also decides the type sent:
// Name is 0, Parent 5, Id 9 and CaretOffset 12. An entry put in the middle shifts all the later
// cases, so both must be changed together.
const PropertyName kPropertyNames[] = {
    {kAccessible, "Name"},         {kAccessible, "Description"},    {kAccessible, "Locale"},
    {kAccessible, "AccessibleId"}, {kAccessible, "ChildCount"},     {kAccessible, "Parent"},
    {kApplication, "ToolkitName"}, {kApplication, "Version"},       {kApplication, "AtspiVersion"},
    {kApplication, "Id"},          {kAction, "NActions"},           {kText, "CharacterCount"},
    {kText, "CaretOffset"},
};

// Appends property `name` of interface `iface` as a variant; false when
// there is no such property.
bool putProperty(DBusMessageIter* out, const Object& o, unsigned iface, const char* name) {
    // Without a match p ends at 13, one past the last entry, and the switch returns false before
    // anything has been appended.
    int p = 0;
    for (const PropertyName& e : kPropertyNames) {
        if (e.iface == iface && std::strcmp(e.name, name) == 0) break;
        ++p;
    }
    const char* text = "";
    std::int32_t number = 0;
    switch (p) {
        case 0: text = nameOf(o); break;
        case 1:
        case 2: break;  // no description, no locale of its own
        case 3: text = o.control ? o.control->Name().c_str() : ""; break;
        case 4: number = childCount(o); break;
        case 5: break;
        case 6: text = "opros widgets"; break;
        case 7: text = "1.0"; break;
        case 8: text = "2.1"; break;
        case 9: number = applicationId(); break;
        // This case and the next use the control without a null check. Callers must first make
        // sure that the interface is among interfacesOf(o), as serveProperties() does.
        case 10: number = std::int32_t(o.control->AccessibleActions().Count); break;
        case 11: number = textOf(*o.control).chars; break;
        case 12: break;  // no caret: offset 0
        default: return false;
    }
    DBusMessageIter v;
    // The signature has to agree with what is appended below: 5 is a reference, 4 and 9 to 12 are
    // 32-bit integers, and the others are strings.
    const char* sig = p == 5 ? "(so)" : p == 4 || p >= 9 ? "i" : "s";
    dbus_message_iter_open_container(out, DBUS_TYPE_VARIANT, sig, &v);
    if (p == 5) putParent(&v, o);
    else if (*sig == 'i') put(&v, number);
    else put(&v, text);
    dbus_message_iter_close_container(out, &v);
    return true;
}

// Properties.Get, GetAll and Set.
const char* serveProperties(const Object& o, DBusMessage* call, DBusMessageIter* out) {
    const char* member = dbus_message_get_member(call);
    const char* sig = dbus_message_get_signature(call);
    Args in(call);
    // Name and signature are matched together, before any argument is read. A known name with
    // other arguments therefore ends as an unknown method.
    if (std::strcmp(member, "Get") == 0 && std::strcmp(sig, "ss") == 0) {
        unsigned iface = interfaceNamed(in.s());
        const char* name = in.s();
        // The interface is tested first, since putProperty() relies on it. An unknown interface
        // gives 0 and fails here too.
        if (!(interfacesOf(o) & iface) || !putProperty(out, o, iface, name)) return DBUS_ERROR_UNKNOWN_PROPERTY;
        return nullptr;
    }
    if (std::strcmp(member, "GetAll") == 0 && std::strcmp(sig, "s") == 0) {
        unsigned iface = interfaceNamed(in.s());
        DBusMessageIter a, e;
        // For an interface the object does not have, the reply is an empty map and not an error.
        dbus_message_iter_open_container(out, DBUS_TYPE_ARRAY, "{sv}", &a);
        if (interfacesOf(o) & iface)
            for (const PropertyName& p : kPropertyNames) {
                if (p.iface != iface) continue;
                dbus_message_iter_open_container(&a, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
                put(&e, p.name);
                putProperty(&e, o, iface, p.name);
                dbus_message_iter_close_container(&a, &e);
            }
        dbus_message_iter_close_container(out, &a);
        return nullptr;
    }
    if (std::strcmp(member, "Set") == 0 && std::strcmp(sig, "ssv") == 0) {
        unsigned iface = interfaceNamed(in.s());
        const char* name = in.s();
        if (iface == kApplication && !o.control && std::strcmp(name, "Id") == 0) {
            DBusMessageIter v;
            dbus_message_iter_recurse(&in.it, &v);
            // The signature ssv says nothing of what is inside the variant, so its type is checked
            // before four bytes are read into `id`.
            if (dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_INT32) return kInvalidArgs;
            std::int32_t id = 0;
            dbus_message_iter_get_basic(&v, &id);
            setApplicationId(id);
            return nullptr;
        }
        // Every other property gets this answer, even a name that does not exist.
        return DBUS_ERROR_PROPERTY_READ_ONLY;
    }
    return DBUS_ERROR_UNKNOWN_METHOD;
}

// Takes `reply` in every case: it is released when the caller wants no answer, and otherwise
// handed on to be sent. It is null when libdbus had no memory for it; then nothing is sent and the
// result is false.
bool sendReply(DBusMessage* call, DBusMessage* reply) {
    if (!reply) return false;
    if (dbus_message_get_no_reply(call)) dbus_message_unref(reply);
    else sendMessage(reply);
    return true;
}

// The temporary string lives until the whole statement has ended, by which time libdbus has copied
// it into the message.
void sendError(DBusMessage* call, const char* name, const char* text) {
    sendReply(call, dbus_message_new_error(call, name, validUtf8(text).c_str()));
}

}  // namespace

// Finds the object by path, then the interface, then the method by name and signature. Handlers
// append straight to a reply made beforehand; if one returns an error name, that reply is dropped
// with whatever it already holds and an error is sent in its place, so a caller never sees half an
// answer.
DBusHandlerResult serve(DBusMessage* call) {
    const char* path = dbus_message_get_path(call);
    const char* member = dbus_message_get_member(call);
    const char* iface = dbus_message_get_interface(call);
    const char* sig = dbus_message_get_signature(call);
    if (!path || !member) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;

    if (std::strcmp(path, "/org/a11y/atspi/cache") == 0) {
        if (std::strcmp(member, "GetItems") != 0) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // No cache: clients ask each object.
        DBusMessage* reply = dbus_message_new_method_return(call);
        // Without memory the reply is null; sendReply() then sends nothing, and the call still
        // counts as handled.
        if (reply) {
            DBusMessageIter out, a;
            dbus_message_iter_init_append(reply, &out);
            dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", &a);
            dbus_message_iter_close_container(&out, &a);
        }
        sendReply(call, reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    Object o;
    if (!objectAt(path, o)) {
        sendError(call, DBUS_ERROR_UNKNOWN_OBJECT, String::format("no accessible object at %s", path).c_str());
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    unsigned have = interfacesOf(o);
    unsigned want = interfaceNamed(iface);
    // D-Bus lets a call leave out its interface. Such a call passes here and is looked up in all
    // the interfaces the object has, while a name that is given but unknown has want 0 and is
    // refused.
    if (iface && !(want & have)) {
        sendError(call, DBUS_ERROR_UNKNOWN_INTERFACE, String::format("%s has no %s", path, iface).c_str());
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusMessage* reply = dbus_message_new_method_return(call);
    if (!reply) return DBUS_HANDLER_RESULT_NEED_MEMORY;
    DBusMessageIter out;
    dbus_message_iter_init_append(reply, &out);

    const char* error = DBUS_ERROR_UNKNOWN_METHOD;
    // kMethods has no rows for Properties, so Get, GetAll and Set are found only when the call
    // names the interface.
    if (want == kProperties) {
        error = serveProperties(o, call, &out);
    } else {
        for (const Method& m : kMethods) {
            // Without an interface the first row with the name wins: GetAttributes is then the one
            // of Accessible, which takes no arguments, and not the one of Text.
            if (!(m.iface & have) || (want && m.iface != want) || std::strcmp(m.name, member) != 0) continue;
            // Args reads without looking at types, so only an exact match may reach the handler.
            if (std::strcmp(m.signature, sig) != 0) {
                error = kInvalidArgs;
                break;
            }
            Args in(call);
            error = m.run(o, in, &out);
            break;
        }
    }
    if (error) {
        dbus_message_unref(reply);
        String what = String::format("%s.%s(%s) on %s", iface ? iface : "", member, sig, path);
        sendError(call, error, what.c_str());
    } else {
        sendReply(call, reply);
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}

// ---- helpers shared with the bridge

namespace {
// Used by every screenRect(), and default-constructed until setScale() replaces it.
TScale theScale;
}

void setScale(const TScale& scale) { theScale = scale; }

Rect screenRect(const TControl& c) {
    const TScale& s = theScale;
    Rect r{s.ToDevice(c.Left()), s.ToDevice(c.Top()), s.ToDevice(c.Width()), s.ToDevice(c.Height())};
    // Each parent's place is mapped before it is added, because mapping the sum may round
    // differently: at a scale of 1.5, two places of 1 make 3 together, but 2 + 2 if each is
    // rounded up.
    for (const TControl* p = c.Parent(); p; p = p->Parent()) {
        r.x += s.ToDevice(p->Left());
        r.y += s.ToDevice(p->Top());
    }
    return r;
}

void put(DBusMessageIter* it, const char* s) {
    // libdbus aborts on invalid UTF-8; a name may come from anywhere (argv[0]).
    if (isValidUtf8(s)) {
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s);
        return;
    }
    // The repaired copy needs a name of its own, as it must live until libdbus has copied it.
    // libdbus takes the address of the pointer, not the pointer itself.
    String valid = validUtf8(s);
    const char* v = valid.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &v);
}
void put(DBusMessageIter* it, std::int32_t v) { dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &v); }
void putUint(DBusMessageIter* it, std::uint32_t v) { dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v); }
void putBool(DBusMessageIter* it, bool v) {
    // libdbus reads a boolean as 32 bits through the pointer, so the address of a plain bool would
    // not do.
    dbus_bool_t b = v;
    dbus_message_iter_append_basic(it, DBUS_TYPE_BOOLEAN, &b);
}

void putRef(DBusMessageIter* it, const char* name, const char* path) {
    DBusMessageIter s;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &s);
    // A null name is sent as an empty string. The path gets no such care: it must be a valid
    // object path, as libdbus requires of its callers.
    put(&s, name ? name : "");
    dbus_message_iter_append_basic(&s, DBUS_TYPE_OBJECT_PATH, &path);
    dbus_message_iter_close_container(it, &s);
}

void putRef(DBusMessageIter* it, const Object& o) {
    // Held in a local so that the characters last until they have been appended.
    String path = o.control ? pathOf(o.control) : String(kRootPath);
    putRef(it, dbus_bus_get_unique_name(connection()), path.c_str());
}

}  // namespace atspi
