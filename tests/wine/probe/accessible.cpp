// What a screen reader finds in the poll window, through MSAA from another
// process in the same Wine prefix.
//
//   accessible-probe tree          the client object of the window titled
//                                  "Form1" and its children, one line each
//   accessible-probe do NAME       accDoDefaultAction on the child so named
//   accessible-probe at X Y        the object at a point of the screen, as
//                                  AccessibleObjectFromPoint finds it
//   accessible-probe navigate      accNavigate: the first and the last
//                                  child of the client object, and the
//                                  last one's previous and next siblings
//
// A line: KIND index=I id=ID role=R name=N x= y= width= height= state=S
// action=A, KIND being "self" (the client object), "object" (a child that is
// an object of its own), "element" (a simple child, by id) or "client" (the
// client object of the child window before it); the location is on the
// screen; a failed call leaves its field "?" and its HRESULT in err.
// Exit status 0; 2 when there is no such window or child; 3 when a call
// failed; 1 on bad usage.

#include <windows.h>
// after windows.h, which they need
#include <oleacc.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "lines.h"
#include <cstdlib>

namespace {

using probe::out;
using probe::utf8;

// liboleacc's IID_IAccessible is an import stub, not the GUID.
const IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};



VARIANT childId(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// One object or element: acc and id as a client addresses it.
void print(const char* kind, int index, IAccessible* acc, LONG id) {
    VARIANT self = childId(id);
    char name[4096], action[256], err[128] = "";
    auto failed = [&](const char* what, HRESULT hr) {
        if (err[0]) return;
        std::snprintf(err, sizeof err, " err=%s:%08lx", what, static_cast<unsigned long>(hr));
    };

    BSTR text = nullptr;
    HRESULT hr = acc->get_accName(self, &text);
    if (hr != S_OK) failed("name", hr);
    utf8(hr == S_OK ? text : nullptr, name, sizeof name);
    SysFreeString(text);

    text = nullptr;
    hr = acc->get_accDefaultAction(self, &text);
    utf8(hr == S_OK ? text : nullptr, action, sizeof action);
    SysFreeString(text);

    char role[32] = "?";
    VARIANT v;
    VariantInit(&v);
    hr = acc->get_accRole(self, &v);
    if (hr == S_OK && v.vt == VT_I4) std::snprintf(role, sizeof role, "%ld", static_cast<long>(v.lVal));
    else failed("role", hr);
    VariantClear(&v);

    char state[32] = "?";
    hr = acc->get_accState(self, &v);
    if (hr == S_OK && v.vt == VT_I4) std::snprintf(state, sizeof state, "%08lx", static_cast<unsigned long>(v.lVal));
    else failed("state", hr);
    VariantClear(&v);

    char place[96] = "x=? y=? width=? height=?";
    LONG x = 0, y = 0, w = 0, h = 0;
    hr = acc->accLocation(&x, &y, &w, &h, self);
    if (hr == S_OK)
        std::snprintf(place, sizeof place, "x=%ld y=%ld width=%ld height=%ld", static_cast<long>(x),
                      static_cast<long>(y), static_cast<long>(w), static_cast<long>(h));
    else
        failed("location", hr);

    out("%s index=%d id=%ld role=%s name=%s %s state=%s action=%s%s\n", kind, index, static_cast<long>(id), role,
        name, place, state, action, err);
}

struct Child {
    IAccessible* acc = nullptr;  // its own object, or the container for an element
    LONG id = CHILDID_SELF;
    bool object = false;
};

// The children as AccessibleChildren gives them; the caller releases each
// acc.
int childrenOf(IAccessible* container, Child* children, int max, HRESULT& hr) {
    VARIANT items[64];
    LONG got = 0;
    hr = AccessibleChildren(container, 0, max < 64 ? max : 64, items, &got);
    if (FAILED(hr)) return 0;
    int n = 0;
    for (LONG i = 0; i < got; ++i) {
        Child c;
        if (items[i].vt == VT_DISPATCH && items[i].pdispVal) {
            IAccessible* acc = nullptr;
            if (SUCCEEDED(items[i].pdispVal->QueryInterface(kIAccessible, reinterpret_cast<void**>(&acc)))) {
                c.acc = acc;
                c.object = true;
            }
        } else if (items[i].vt == VT_I4) {
            container->AddRef();
            c.acc = container;
            c.id = items[i].lVal;
        }
        VariantClear(&items[i]);
        if (c.acc) children[n++] = c;
    }
    return n;
}

// A child window's own object: its client area, as a screen reader goes
// into it; null for any other child.
IAccessible* clientOfChildWindow(IAccessible* child, HWND form) {
    HWND hwnd = nullptr;
    if (FAILED(WindowFromAccessibleObject(child, &hwnd)) || !hwnd || hwnd == form) return nullptr;
    IAccessible* client = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), kIAccessible, reinterpret_cast<void**>(&client))))
        return nullptr;
    return client;
}

int tree(IAccessible* form, HWND hwnd) {
    print("self", -1, form, CHILDID_SELF);
    Child children[64];
    HRESULT hr;
    int n = childrenOf(form, children, 64, hr);
    if (FAILED(hr)) {
        out("children err=%08lx\n", static_cast<unsigned long>(hr));
        return 3;
    }
    for (int i = 0; i < n; ++i) {
        print(children[i].object ? "object" : "element", i, children[i].acc, children[i].id);
        if (IAccessible* client = children[i].object ? clientOfChildWindow(children[i].acc, hwnd) : nullptr) {
            print("client", i, client, CHILDID_SELF);
            client->Release();
        }
        children[i].acc->Release();
    }
    return 0;
}

bool named(IAccessible* acc, LONG id, const wchar_t* name) {
    VARIANT v = childId(id);
    BSTR text = nullptr;
    bool same = acc->get_accName(v, &text) == S_OK && text && std::wcscmp(text, name) == 0;
    SysFreeString(text);
    return same;
}

// On the first child so named, or on the client object of the first child
// window so named.
int doDefaultAction(IAccessible* form, HWND hwnd, const wchar_t* name) {
    Child children[64];
    HRESULT hr;
    int n = childrenOf(form, children, 64, hr);
    int status = 2;
    for (int i = 0; i < n; ++i) {
        IAccessible* target = nullptr;
        LONG id = children[i].id;
        IAccessible* client = children[i].object ? clientOfChildWindow(children[i].acc, hwnd) : nullptr;
        if (named(children[i].acc, id, name)) {
            target = children[i].acc;
        } else if (client && named(client, CHILDID_SELF, name)) {
            target = client;
            id = CHILDID_SELF;
        }
        if (status == 2 && target) {
            hr = target->accDoDefaultAction(childId(id));
            out("done %s hr=%08lx\n", target == client ? "client" : "child", static_cast<unsigned long>(hr));
            status = SUCCEEDED(hr) ? 0 : 3;
        }
        if (client) client->Release();
        children[i].acc->Release();
    }
    return status;
}

// Where accNavigate went: a line as above, then the client object of a
// child window; "KIND none hr=H" when nowhere.
IAccessible* reached(const char* kind, IAccessible* from, HRESULT hr, VARIANT& end, HWND form) {
    IAccessible* object = nullptr;
    if (hr == S_OK && end.vt == VT_DISPATCH && end.pdispVal) {
        if (SUCCEEDED(end.pdispVal->QueryInterface(kIAccessible, reinterpret_cast<void**>(&object)))) {
            print(kind, -1, object, CHILDID_SELF);
            if (IAccessible* client = clientOfChildWindow(object, form)) {
                print("client", -1, client, CHILDID_SELF);
                client->Release();
            }
        }
    } else if (hr == S_OK && end.vt == VT_I4) {
        print(kind, -1, from, end.lVal);
    } else {
        out("%s none hr=%08lx\n", kind, static_cast<unsigned long>(hr));
    }
    VariantClear(&end);
    return object;
}

int navigate(IAccessible* form, HWND hwnd) {
    VARIANT end;
    VariantInit(&end);
    HRESULT hr = form->accNavigate(NAVDIR_FIRSTCHILD, childId(CHILDID_SELF), &end);
    if (IAccessible* first = reached("first", form, hr, end, hwnd)) first->Release();
    hr = form->accNavigate(NAVDIR_LASTCHILD, childId(CHILDID_SELF), &end);
    IAccessible* last = reached("last", form, hr, end, hwnd);
    if (!last) return 3;
    hr = last->accNavigate(NAVDIR_PREVIOUS, childId(CHILDID_SELF), &end);
    if (IAccessible* previous = reached("previous", last, hr, end, hwnd)) previous->Release();
    hr = last->accNavigate(NAVDIR_NEXT, childId(CHILDID_SELF), &end);
    if (IAccessible* next = reached("next", last, hr, end, hwnd)) next->Release();
    last->Release();
    return 0;
}

int at(LONG x, LONG y) {
    IAccessible* acc = nullptr;
    VARIANT id;
    VariantInit(&id);
    HRESULT hr = AccessibleObjectFromPoint(POINT{x, y}, &acc, &id);
    if (FAILED(hr) || !acc) {
        out("at err=%08lx\n", static_cast<unsigned long>(hr));
        return 3;
    }
    print("at", -1, acc, id.vt == VT_I4 ? id.lVal : CHILDID_SELF);
    VariantClear(&id);
    acc->Release();
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 1;
    bool isTree = std::wcscmp(argv[1], L"tree") == 0 && argc == 2;
    bool isDo = std::wcscmp(argv[1], L"do") == 0 && argc == 3;
    bool isAt = std::wcscmp(argv[1], L"at") == 0 && argc == 4;
    bool isNavigate = std::wcscmp(argv[1], L"navigate") == 0 && argc == 2;
    if (!isTree && !isDo && !isAt && !isNavigate) return 1;
    HWND hwnd = FindWindowW(nullptr, L"Form1");
    if (!hwnd) return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
    if (isAt) {
        int status = at(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10));
        CoUninitialize();
        return status;
    }
    IAccessible* form = nullptr;
    HRESULT hr = AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), kIAccessible, reinterpret_cast<void**>(&form));
    int status = 3;
    if (SUCCEEDED(hr) && form) {
        status = isTree ? tree(form, hwnd) : isNavigate ? navigate(form, hwnd) : doDefaultAction(form, hwnd, argv[2]);
        form->Release();
    } else {
        out("client err=%08lx\n", static_cast<unsigned long>(hr));
    }
    CoUninitialize();
    return status;
}
