// The MSAA bridge. A windowed control's client object is the standard one
// that Windows makes for its window, which knows the native children, with
// the core's role, name and actions for the control itself; the graphic
// controls it paints have no window, so Windows knows nothing of them: they
// are objects of ours, its children after the standard ones.
//
// Child ids: 1..n are the standard object's (its children, the child
// windows), n+1.. the graphic children in the parent's order. Objects may
// outlive their controls in a client's hands: once a control is gone, every
// call on its objects fails with CO_E_OBJNOTCONNECTED.

#include "accessible.h"

#include "../core/controls.h"
#include "../upcalls.h"
#include "msaa.h"
#include "utf16.h"
#include "win32.h"

namespace win32 {
namespace {

// liboleacc's IID_IAccessible is an import stub, not the GUID.
const IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// By switch, with no default: a role or state that the model gains and this
// bridge does not map fails the build (-Werror=switch).
LONG msaaRole(TAccessibleRole role) {
    switch (role) {
        case TAccessibleRole::Unknown: return ROLE_SYSTEM_CLIENT;
        case TAccessibleRole::Application: return ROLE_SYSTEM_APPLICATION;
        case TAccessibleRole::Dialog: return ROLE_SYSTEM_DIALOG;
        case TAccessibleRole::Label: return ROLE_SYSTEM_STATICTEXT;
        case TAccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    }
    return ROLE_SYSTEM_CLIENT;  // not a value of the enumeration
}

// MSAA's states mostly tell what an object is not: the bit that a state of
// the model sets, and whether it sets it when the state is there or when it
// is not.
struct StateBit {
    LONG msaa;
    bool whenThere;
};
StateBit msaaStateBit(TAccessibleState state) {
    switch (state) {
        case asEnabled: return {STATE_SYSTEM_UNAVAILABLE, false};
        case asVisible:
        case asShowing: return {STATE_SYSTEM_INVISIBLE, false};
        case asFocusable: return {STATE_SYSTEM_FOCUSABLE, true};
        case asFocused: return {STATE_SYSTEM_FOCUSED, true};
        case asActive:
        case asSensitive: break;  // MSAA has no bit for them
    }
    return {0, true};
}
constexpr TAccessibleState kAllStates[] = {asActive,    asEnabled, asFocusable, asFocused,
                                           asSensitive, asShowing, asVisible};

LONG msaaState(const TControl& c) {
    TAccessibleStates states = c.AccessibleStates();
    LONG bits = 0;
    for (TAccessibleState state : kAllStates) {
        StateBit bit = msaaStateBit(state);
        if (states.Contains(state) == bit.whenThere) bits |= bit.msaa;
    }
    if (c.AccessibleHasText()) bits |= STATE_SYSTEM_READONLY;  // text to be read, not edited
    return bits;
}

VARIANT childId(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

HRESULT toBstr(StrView text, BSTR* out) {
    WideString wide(text);
    *out = SysAllocStringLen(wide.c_str(), UINT(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// ---- the graphic children of a windowed control

bool isGraphic(TControl* c) { return !As<TWinControl>(c); }

LONG graphicCount(const TWinControl& parent) {
    LONG n = 0;
    for (TControl* c = parent.FirstChild(); c; c = c->NextSibling())
        if (isGraphic(c)) ++n;
    return n;
}

TControl* graphicAt(const TWinControl& parent, LONG index) {
    if (index < 0) return nullptr;
    for (TControl* c = parent.FirstChild(); c; c = c->NextSibling())
        if (isGraphic(c) && index-- == 0) return c;
    return nullptr;
}

LONG graphicIndex(const TWinControl& parent, const TControl& child) {
    LONG n = 0;
    for (TControl* c = parent.FirstChild(); c; c = c->NextSibling()) {
        if (c == &child) return n;
        if (isGraphic(c)) ++n;
    }
    return -1;
}

// Where a graphic control is, from the core's model alone, in the screen's
// device pixels, which clients work in.
HRESULT graphicLocation(const TControl& c, LONG* x, LONG* y, LONG* width, LONG* height) {
    TWinControl* parent = c.Parent();
    if (!parent || !parent->HandleAllocated()) return CO_E_OBJNOTCONNECTED;
    const platform::Window& window = *parent->Handle();
    RECT r = deviceRect(window.Scale(), c.Left(), c.Top(), c.Width(), c.Height());
    POINT p = {r.left, r.top};
    if (!ClientToScreen(window.hwnd, &p)) return E_FAIL;
    *x = p.x;
    *y = p.y;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

bool containsScreenPoint(const TControl& c, LONG x, LONG y) {
    LONG left, top, width, height;
    if (graphicLocation(c, &left, &top, &width, &height) != S_OK) return false;
    return x >= left && x < left + width && y >= top && y < top + height;
}

HRESULT defaultActionOf(const TControl& c, BSTR* out) {
    TTable<TAccessibleAction> actions = c.AccessibleActions();
    if (actions.Count == 0) return DISP_E_MEMBERNOTFOUND;
    return toBstr(actions.Items[0].Name, out);
}

// As the user would: synchronously, like BM_CLICK.
HRESULT doDefaultActionOf(TControl& c) { return upcall::accessibleAction(c, 0) ? S_OK : DISP_E_MEMBERNOTFOUND; }

// ---- the objects

class WindowObject;

class Object : public IAccessible {
public:
    // Its control is gone.
    virtual void Disconnect() { control_ = nullptr; }
    TControl* control() const { return control_; }
    Object* nextLive() const { return next_; }
    static Object* firstLive() { return live_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, kIAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return ULONG(n);
    }

    // Clients call IAccessible itself; its type information is oleacc's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (!n) return E_INVALIDARG;
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // Deprecated in MSAA, and nothing of ours is named by its user.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

protected:
    explicit Object(TControl& control) : control_(&control) {
        next_ = live_;
        if (live_) live_->prev_ = this;
        live_ = this;
    }
    virtual ~Object() {
        if (prev_) prev_->next_ = next_;
        else live_ = next_;
        if (next_) next_->prev_ = prev_;
    }

    TControl* control_;

private:
    LONG refs_ = 1;
    // Every object alive, for the controls that go.
    Object* prev_ = nullptr;
    Object* next_ = nullptr;
    static Object* live_;
};

Object* Object::live_ = nullptr;

// A graphic control, a child of its parent's object.
class GraphicObject final : public Object {
public:
    GraphicObject(TControl& control, WindowObject& parent);

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override { return none(id, value); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override { return none(id, text); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override { return none(id, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* keys) override { return none(id, keys); }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT id) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* at) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override;

private:
    ~GraphicObject() override;
    // S_OK when id is the object itself and it is still there.
    HRESULT check(const VARIANT& id) const;
    HRESULT none(const VARIANT& id, BSTR* out) const;

    WindowObject* parent_;
};

// A windowed control: the standard object of its window's client area,
// with the graphic children added. It enumerates its children too, as
// AccessibleChildren prefers (and Wine's standard object gives its child
// windows only that way).
class WindowObject final : public Object, public IEnumVARIANT {
public:
    // Null when Windows makes no standard object for the window.
    static WindowObject* create(HWND hwnd, TWinControl& control);

    void Disconnect() override;
    // The id of a graphic child of this control; 0 when it is none.
    LONG idOf(const TControl& graphic) const;
    // The child after or before id (NAVDIR_NEXT, NAVDIR_PREVIOUS).
    HRESULT sibling(LONG direction, LONG id, VARIANT* end);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return Object::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Object::Release(); }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* keys) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT id) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* at) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override;

private:
    WindowObject(HWND hwnd, TWinControl& control, IAccessible* standard)
        : Object(control), hwnd_(hwnd), standard_(standard) {}
    ~WindowObject() override;

    TWinControl& windowed() const { return *static_cast<TWinControl*>(control_); }

    // What a child id stands for.
    struct Target {
        enum Kind { Bad, Gone, Self, Native, Graphic } kind;
        TControl* graphic;
    };
    Target resolve(const VARIANT& id) const;
    LONG nativeCount() const;
    LONG childCount() const { return nativeCount() + graphicCount(windowed()); }
    // Child id as a client takes it: its object, where it has one.
    HRESULT child(LONG id, VARIANT* out);
    HRESULT graphicObject(TControl& graphic, IDispatch** out);

    HWND hwnd_;
    IAccessible* standard_;
    ULONG cursor_ = 0;  // of the enumeration
};

// ---- GraphicObject

GraphicObject::GraphicObject(TControl& control, WindowObject& parent) : Object(control), parent_(&parent) {
    parent_->AddRef();
}

GraphicObject::~GraphicObject() { parent_->Release(); }

HRESULT GraphicObject::check(const VARIANT& id) const {
    if (!control_) return CO_E_OBJNOTCONNECTED;
    if (id.vt != VT_I4 || id.lVal != CHILDID_SELF) return E_INVALIDARG;  // it has no children
    return S_OK;
}

HRESULT GraphicObject::none(const VARIANT& id, BSTR* out) const {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
}

HRESULT GraphicObject::get_accParent(IDispatch** parent) {
    if (!parent) return E_INVALIDARG;
    *parent = nullptr;
    if (!control_) return CO_E_OBJNOTCONNECTED;
    return parent_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(parent));
}

HRESULT GraphicObject::get_accChildCount(LONG* count) {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return control_ ? S_OK : CO_E_OBJNOTCONNECTED;
}

HRESULT GraphicObject::get_accChild(VARIANT, IDispatch** child) {
    if (!child) return E_INVALIDARG;
    *child = nullptr;
    return control_ ? E_INVALIDARG : CO_E_OBJNOTCONNECTED;
}

HRESULT GraphicObject::get_accName(VARIANT id, BSTR* name) {
    if (!name) return E_INVALIDARG;
    *name = nullptr;
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : toBstr(control_->AccessibleName(), name);
}

HRESULT GraphicObject::get_accRole(VARIANT id, VARIANT* role) {
    if (!role) return E_INVALIDARG;
    VariantInit(role);
    HRESULT hr = check(id);
    if (FAILED(hr)) return hr;
    *role = childId(msaaRole(control_->AccessibleRole()));
    return S_OK;
}

HRESULT GraphicObject::get_accState(VARIANT id, VARIANT* state) {
    if (!state) return E_INVALIDARG;
    VariantInit(state);
    HRESULT hr = check(id);
    if (FAILED(hr)) return hr;
    *state = childId(msaaState(*control_));
    return S_OK;
}

HRESULT GraphicObject::get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) {
    if (!file || !topic) return E_INVALIDARG;
    *file = nullptr;
    *topic = 0;
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
}

// A graphic control takes no focus and has nothing to select.
HRESULT GraphicObject::get_accFocus(VARIANT* focus) {
    if (!focus) return E_INVALIDARG;
    VariantInit(focus);
    return control_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT GraphicObject::get_accSelection(VARIANT* selection) {
    if (!selection) return E_INVALIDARG;
    VariantInit(selection);
    return control_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT GraphicObject::accSelect(LONG, VARIANT id) {
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
}

HRESULT GraphicObject::get_accDefaultAction(VARIANT id, BSTR* action) {
    if (!action) return E_INVALIDARG;
    *action = nullptr;
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : defaultActionOf(*control_, action);
}

HRESULT GraphicObject::accDoDefaultAction(VARIANT id) {
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : doDefaultActionOf(*control_);
}

HRESULT GraphicObject::accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT id) {
    if (!x || !y || !width || !height) return E_INVALIDARG;
    *x = *y = *width = *height = 0;
    HRESULT hr = check(id);
    return FAILED(hr) ? hr : graphicLocation(*control_, x, y, width, height);
}

HRESULT GraphicObject::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    if (!end) return E_INVALIDARG;
    VariantInit(end);
    HRESULT hr = check(start);
    if (FAILED(hr)) return hr;
    switch (direction) {
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD: return S_FALSE;
        case NAVDIR_NEXT:
        case NAVDIR_PREVIOUS: {
            LONG id = parent_->idOf(*control_);
            return id ? parent_->sibling(direction, id, end) : S_FALSE;
        }
        default: return DISP_E_MEMBERNOTFOUND;  // no spatial navigation among what is painted
    }
}

HRESULT GraphicObject::accHitTest(LONG x, LONG y, VARIANT* at) {
    if (!at) return E_INVALIDARG;
    VariantInit(at);
    if (!control_) return CO_E_OBJNOTCONNECTED;
    if (!containsScreenPoint(*control_, x, y)) return S_FALSE;
    *at = childId(CHILDID_SELF);
    return S_OK;
}

// ---- WindowObject

WindowObject* WindowObject::create(HWND hwnd, TWinControl& control) {
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&standard))) ||
        !standard)
        return nullptr;
    return new WindowObject(hwnd, control, standard);
}

WindowObject::~WindowObject() {
    if (standard_) standard_->Release();
}

void WindowObject::Disconnect() {
    Object::Disconnect();
    if (standard_) standard_->Release();
    standard_ = nullptr;
}

HRESULT WindowObject::QueryInterface(REFIID riid, void** out) {
    if (out && IsEqualIID(riid, IID_IEnumVARIANT)) {
        *out = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    return Object::QueryInterface(riid, out);
}

LONG WindowObject::nativeCount() const {
    LONG n = 0;
    if (FAILED(standard_->get_accChildCount(&n)) || n < 0) n = 0;
    return n;
}

WindowObject::Target WindowObject::resolve(const VARIANT& id) const {
    if (!control_) return {Target::Gone, nullptr};
    if (id.vt != VT_I4) return {Target::Bad, nullptr};
    if (id.lVal == CHILDID_SELF) return {Target::Self, nullptr};
    LONG n = nativeCount();
    if (id.lVal >= 1 && id.lVal <= n) return {Target::Native, nullptr};
    if (TControl* g = id.lVal > n ? graphicAt(windowed(), id.lVal - n - 1) : nullptr) return {Target::Graphic, g};
    return {Target::Bad, nullptr};
}

LONG WindowObject::idOf(const TControl& graphic) const {
    if (!control_ || graphic.Parent() != &windowed()) return 0;
    LONG index = graphicIndex(windowed(), graphic);
    return index < 0 ? 0 : nativeCount() + index + 1;
}

HRESULT WindowObject::graphicObject(TControl& graphic, IDispatch** out) {
    *out = new GraphicObject(graphic, *this);
    return S_OK;
}

HRESULT WindowObject::child(LONG id, VARIANT* out) {
    VariantInit(out);
    LONG natives = nativeCount();
    if (id > natives) {
        TControl* g = graphicAt(windowed(), id - natives - 1);
        if (!g) return E_INVALIDARG;
        out->vt = VT_DISPATCH;
        return graphicObject(*g, &out->pdispVal);
    }
    IDispatch* object = nullptr;
    if (standard_->get_accChild(childId(id), &object) == S_OK && object) {
        out->vt = VT_DISPATCH;
        out->pdispVal = object;
        return S_OK;
    }
    // Wine's standard object gives its child windows by enumeration only.
    IEnumVARIANT* all = nullptr;
    if (SUCCEEDED(standard_->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&all)))) {
        ULONG got = 0;
        if (FAILED(all->Reset()) || (id > 1 && all->Skip(ULONG(id - 1)) != S_OK) || all->Next(1, out, &got) != S_OK ||
            got != 1) {
            VariantClear(out);
            VariantInit(out);
        }
        all->Release();
    }
    if (out->vt == VT_EMPTY) *out = childId(id);  // an element of the standard object's
    return S_OK;
}

HRESULT WindowObject::sibling(LONG direction, LONG id, VARIANT* end) {
    VariantInit(end);
    if (!control_) return CO_E_OBJNOTCONNECTED;
    LONG to = direction == NAVDIR_NEXT ? id + 1 : id - 1;
    if (to < 1 || to > childCount()) return S_FALSE;
    return child(to, end);
}

// Calls that the standard object answers for itself and its child windows,
// and the core's model for the graphic children.
// t is what id stands for.
#define FORWARD_OR(call, graphicCase)                   \
    switch (t.kind) {                                   \
        case Target::Gone: return CO_E_OBJNOTCONNECTED; \
        case Target::Bad: return E_INVALIDARG;          \
        case Target::Graphic: graphicCase;              \
        default: return standard_->call;                \
    }

HRESULT WindowObject::get_accParent(IDispatch** parent) {
    if (!parent) return E_INVALIDARG;
    *parent = nullptr;
    return control_ ? standard_->get_accParent(parent) : CO_E_OBJNOTCONNECTED;
}

HRESULT WindowObject::get_accChildCount(LONG* count) {
    if (!count) return E_INVALIDARG;
    *count = 0;
    if (!control_) return CO_E_OBJNOTCONNECTED;
    *count = childCount();
    return S_OK;
}

HRESULT WindowObject::get_accChild(VARIANT id, IDispatch** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    Target t = resolve(id);
    switch (t.kind) {
        case Target::Gone: return CO_E_OBJNOTCONNECTED;
        case Target::Graphic: return graphicObject(*t.graphic, out);
        case Target::Native: {
            VARIANT c;
            HRESULT hr = child(id.lVal, &c);
            if (FAILED(hr)) return hr;
            if (c.vt != VT_DISPATCH) return S_FALSE;  // an element, by its id
            *out = c.pdispVal;
            return S_OK;
        }
        default: return E_INVALIDARG;
    }
}

HRESULT WindowObject::get_accName(VARIANT id, BSTR* name) {
    if (!name) return E_INVALIDARG;
    *name = nullptr;
    Target t = resolve(id);
    if (t.kind == Target::Self) return toBstr(control_->AccessibleName(), name);
    FORWARD_OR(get_accName(id, name), return toBstr(t.graphic->AccessibleName(), name))
}

HRESULT WindowObject::get_accValue(VARIANT id, BSTR* value) {
    if (!value) return E_INVALIDARG;
    *value = nullptr;
    Target t = resolve(id);
    FORWARD_OR(get_accValue(id, value), return DISP_E_MEMBERNOTFOUND)
}

HRESULT WindowObject::get_accDescription(VARIANT id, BSTR* text) {
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    Target t = resolve(id);
    FORWARD_OR(get_accDescription(id, text), return DISP_E_MEMBERNOTFOUND)
}

HRESULT WindowObject::get_accRole(VARIANT id, VARIANT* role) {
    if (!role) return E_INVALIDARG;
    VariantInit(role);
    Target t = resolve(id);
    if (t.kind == Target::Self && control_->AccessibleRole() != TAccessibleRole::Unknown) {
        *role = childId(msaaRole(control_->AccessibleRole()));
        return S_OK;
    }
    FORWARD_OR(get_accRole(id, role), *role = childId(msaaRole(t.graphic->AccessibleRole())); return S_OK)
}

// A window's state is Windows' own: it knows its focus, hot and pressed looks.
HRESULT WindowObject::get_accState(VARIANT id, VARIANT* state) {
    if (!state) return E_INVALIDARG;
    VariantInit(state);
    Target t = resolve(id);
    FORWARD_OR(get_accState(id, state), *state = childId(msaaState(*t.graphic)); return S_OK)
}

HRESULT WindowObject::get_accHelp(VARIANT id, BSTR* help) {
    if (!help) return E_INVALIDARG;
    *help = nullptr;
    Target t = resolve(id);
    FORWARD_OR(get_accHelp(id, help), return DISP_E_MEMBERNOTFOUND)
}

HRESULT WindowObject::get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) {
    if (!file || !topic) return E_INVALIDARG;
    *file = nullptr;
    *topic = 0;
    Target t = resolve(id);
    FORWARD_OR(get_accHelpTopic(file, id, topic), return DISP_E_MEMBERNOTFOUND)
}

HRESULT WindowObject::get_accKeyboardShortcut(VARIANT id, BSTR* keys) {
    if (!keys) return E_INVALIDARG;
    *keys = nullptr;
    Target t = resolve(id);
    FORWARD_OR(get_accKeyboardShortcut(id, keys), return DISP_E_MEMBERNOTFOUND)
}

HRESULT WindowObject::get_accFocus(VARIANT* focus) {
    if (!focus) return E_INVALIDARG;
    VariantInit(focus);
    return control_ ? standard_->get_accFocus(focus) : CO_E_OBJNOTCONNECTED;
}

HRESULT WindowObject::get_accSelection(VARIANT* selection) {
    if (!selection) return E_INVALIDARG;
    VariantInit(selection);
    return control_ ? standard_->get_accSelection(selection) : CO_E_OBJNOTCONNECTED;
}

HRESULT WindowObject::get_accDefaultAction(VARIANT id, BSTR* action) {
    if (!action) return E_INVALIDARG;
    *action = nullptr;
    Target t = resolve(id);
    if (t.kind == Target::Self && control_->AccessibleActions().Count > 0) return defaultActionOf(*control_, action);
    FORWARD_OR(get_accDefaultAction(id, action), return defaultActionOf(*t.graphic, action))
}

HRESULT WindowObject::accDoDefaultAction(VARIANT id) {
    Target t = resolve(id);
    if (t.kind == Target::Self && control_->AccessibleActions().Count > 0) return doDefaultActionOf(*control_);
    FORWARD_OR(accDoDefaultAction(id), return doDefaultActionOf(*t.graphic))
}

HRESULT WindowObject::accSelect(LONG flags, VARIANT id) {
    Target t = resolve(id);
    FORWARD_OR(accSelect(flags, id), return DISP_E_MEMBERNOTFOUND)
}

HRESULT WindowObject::accLocation(LONG* x, LONG* y, LONG* width, LONG* height, VARIANT id) {
    if (!x || !y || !width || !height) return E_INVALIDARG;
    *x = *y = *width = *height = 0;
    Target t = resolve(id);
    FORWARD_OR(accLocation(x, y, width, height, id), return graphicLocation(*t.graphic, x, y, width, height))
}

#undef FORWARD_OR

HRESULT WindowObject::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
    if (!end) return E_INVALIDARG;
    VariantInit(end);
    Target t = resolve(start);
    if (t.kind == Target::Gone) return CO_E_OBJNOTCONNECTED;
    if (t.kind == Target::Bad) return E_INVALIDARG;
    bool among = direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS;
    bool into = direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD;
    if (t.kind == Target::Self && into) {
        LONG n = childCount();
        if (n == 0) return S_FALSE;
        return child(direction == NAVDIR_FIRSTCHILD ? 1 : n, end);
    }
    if (t.kind != Target::Self && into) return E_INVALIDARG;  // only an object goes into its children
    if (t.kind != Target::Self && among) return sibling(direction, start.lVal, end);
    if (t.kind == Target::Graphic) return DISP_E_MEMBERNOTFOUND;  // no spatial navigation among what is painted
    return standard_->accNavigate(direction, start, end);
}

// Child windows lie over what their parent paints.
HRESULT WindowObject::accHitTest(LONG x, LONG y, VARIANT* at) {
    if (!at) return E_INVALIDARG;
    VariantInit(at);
    if (!control_) return CO_E_OBJNOTCONNECTED;
    HRESULT hr = standard_->accHitTest(x, y, at);
    if (hr != S_OK || at->vt != VT_I4 || at->lVal != CHILDID_SELF) return hr;
    TControl* hit = nullptr;  // the last painted, which is on top
    for (TControl* c = windowed().FirstChild(); c; c = c->NextSibling())
        if (isGraphic(c) && c->AccessibleStates().Contains(asVisible) && containsScreenPoint(*c, x, y)) hit = c;
    if (!hit) return S_OK;
    at->vt = VT_DISPATCH;
    return graphicObject(*hit, &at->pdispVal);
}

HRESULT WindowObject::Next(ULONG count, VARIANT* items, ULONG* fetched) {
    if (fetched) *fetched = 0;
    if (!items || (!fetched && count != 1)) return E_INVALIDARG;
    if (!control_) return CO_E_OBJNOTCONNECTED;
    ULONG total = ULONG(childCount()), got = 0;
    for (; got < count && cursor_ + got < total; ++got)
        if (FAILED(child(LONG(cursor_ + got + 1), &items[got]))) break;
    for (ULONG i = got; i < count; ++i) VariantInit(&items[i]);
    cursor_ += got;
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

HRESULT WindowObject::Skip(ULONG count) {
    if (!control_) return CO_E_OBJNOTCONNECTED;
    ULONG total = ULONG(childCount());
    ULONG left = cursor_ < total ? total - cursor_ : 0;
    ULONG step = count < left ? count : left;
    cursor_ += step;
    return step == count ? S_OK : S_FALSE;
}

HRESULT WindowObject::Reset() {
    cursor_ = 0;
    return control_ ? S_OK : CO_E_OBJNOTCONNECTED;
}

HRESULT WindowObject::Clone(IEnumVARIANT** copy) {
    if (!copy) return E_INVALIDARG;
    *copy = nullptr;
    if (!control_) return CO_E_OBJNOTCONNECTED;
    WindowObject* o = create(hwnd_, windowed());
    if (!o) return E_OUTOFMEMORY;
    o->cursor_ = cursor_;
    *copy = static_cast<IEnumVARIANT*>(o);
    return S_OK;
}

// ---- what the core tells

class Bridge final : public TAccessibilityBridge {
public:
    // Windows tells of native focus and activation itself.
    void FocusChanged(TControl&) override {}
    void ActivationChanged(TForm&, bool) override {}
    void BoundsChanged(TControl& control) override { notify(EVENT_OBJECT_LOCATIONCHANGE, control); }
    void NameChanged(TControl& control) override { notify(EVENT_OBJECT_NAMECHANGE, control); }
    void Destroyed(TControl& control) override {
        for (Object* o = Object::firstLive(); o; o = o->nextLive())
            if (o->control() == &control) o->Disconnect();
    }

private:
    // Of a graphic control, by its id in its parent's object; Windows tells
    // of windows itself.
    static void notify(DWORD event, TControl& control) {
        TWinControl* parent = control.Parent();
        if (!isGraphic(&control) || !parent || !parent->HandleAllocated() || !IsWinEventHookInstalled(event)) return;
        HWND hwnd = parent->Handle()->hwnd;
        WindowObject* o = WindowObject::create(hwnd, *parent);
        if (!o) return;
        LONG id = o->idOf(control);
        o->Release();
        if (id) NotifyWinEvent(event, hwnd, OBJID_CLIENT, id);
    }
};

// Trivially destructible: it outlives the application object, whose forms
// tell it of their going at exit.
Bridge theBridge;

}  // namespace

bool getObject(HWND hwnd, TWinControl& control, WPARAM wp, LPARAM lp, LRESULT& result) {
    // The object id is a DWORD's worth of lParam, sign and all.
    if (static_cast<DWORD>(lp) != static_cast<DWORD>(OBJID_CLIENT)) return false;
    if (!loadMsaa()) return false;
    // Incoming calls from other processes come through this thread's
    // apartment, as window messages.
    static bool comReady = false;
    if (!comReady) {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        comReady = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
        if (!comReady) return false;
    }
    // Someone listens: from now on the core tells what changes.
    if (!accessibility::bridge()) accessibility::setBridge(&theBridge);
    WindowObject* o = WindowObject::create(hwnd, control);
    if (!o) return false;
    result = LresultFromObject(kIAccessible, wp, static_cast<IAccessible*>(o));
    o->Release();
    return true;
}

}  // namespace win32
