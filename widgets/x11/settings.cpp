// The desktop's settings that opros follows, as X11 toolkits read them: the
// scale from an XSETTINGS manager's Xft/DPI when one runs, else from Xft.dpi
// in the root window's RESOURCE_MANAGER; the theme from the manager's
// Net/ThemeName. Read before the first window is made, and followed live.
// And the one place where device pixels become logical ones.

#include <X11/Xatom.h>

#include "../atspi/atspi.h"
#include "../upcalls.h"
#include "x11.h"

namespace x11 {

namespace {

// Starts to follow the manager's window and reads its settings; false when
// the window is gone already. Its errors are expected, and reading the
// property waits for the server, which answers the selection first: no
// round trip more than the read.
bool watchManager(::Window owner) {
    Connection& c = conn();
    c.settings = {};
    c.trapping = true;
    XSelectInput(c.dpy, owner, PropertyChangeMask | StructureNotifyMask);
    Atom settings = c.atoms[_XSETTINGS_SETTINGS];
    bool alive = readProperty(owner, settings, settings, [&](const unsigned char* data, std::size_t size) {
        parseXSettings(data, size, c.settings);
    });
    c.trapping = false;
    return alive;
}

void findManager(::Window owner) { conn().settingsOwner = owner != None && watchManager(owner) ? owner : None; }

const TTheme& themeFor(DesktopTheme t) {
    switch (t) {
        case DesktopTheme::HighContrast: return HighContrastTheme;
        case DesktopTheme::HighContrastInverse: return HighContrastInverseTheme;
        case DesktopTheme::Dark: return DarkTheme;
        case DesktopTheme::Default: break;
    }
    return LightTheme;
}

// Takes the settings as they stand now; `live`: windows exist, and follow.
void follow(bool live) {
    Connection& c = conn();
    const XSettings* manager = c.settingsOwner != None ? &c.settings : nullptr;
    TScale s = scaleOf(manager, c.resourceDpi);
    if (s != c.scale) {
        c.scale = s;
        atspi::setScale(s);
        if (live) {
            reopenFonts();
            rescaleWindows();
        }
    }
    upcall::themeChanged(themeFor(manager ? manager->theme : DesktopTheme::Default));
}

}  // namespace

void readSettings() {
    Connection& c = conn();
    // The root's events first: a manager that starts meanwhile is heard.
    c.rootEvents |= StructureNotifyMask | PropertyChangeMask;
    XSelectInput(c.dpy, c.root, c.rootEvents);
    // Xlib read the resources when it connected.
    if (const char* resources = XResourceManagerString(c.dpy)) c.resourceDpi = resourceDpi(resources);
    findManager(XGetSelectionOwner(c.dpy, c.atoms[_XSETTINGS_SCREEN]));
    follow(false);
}

bool settingsEvent(const XEvent& e) {
    Connection& c = conn();
    ::Window w = e.xany.window;
    if (w == c.root) {
        if (e.type == ClientMessage && e.xclient.message_type == c.atoms[MANAGER] && e.xclient.format == 32 &&
            Atom(e.xclient.data.l[1]) == c.atoms[_XSETTINGS_SCREEN]) {
            findManager(::Window(e.xclient.data.l[2]));
            follow(true);
        } else if (e.type == PropertyNotify && e.xproperty.atom == XA_RESOURCE_MANAGER) {
            c.resourceDpi = 0;
            // Xlib ends what it reads with a NUL.
            readProperty(c.root, XA_RESOURCE_MANAGER, XA_STRING, [&](const unsigned char* data, std::size_t) {
                c.resourceDpi = resourceDpi(reinterpret_cast<const char*>(data));
            });
            follow(true);
        }
        return true;
    }
    if (w == None || w != c.settingsOwner) return false;
    if (e.type == PropertyNotify && e.xproperty.atom == c.atoms[_XSETTINGS_SETTINGS]) {
        findManager(w);
        follow(true);
    } else if (e.type == DestroyNotify) {
        c.settingsOwner = None;
        follow(true);
    }
    return true;
}

int toDevice(int logical) { return conn().scale.ToDevice(logical); }
TRect toDevice(const TRect& logical) { return conn().scale.ToDevice(logical); }
int lineToDevice(int logical) { return conn().scale.LineToDevice(logical); }
int toLogical(int device) { return conn().scale.ToLogical(device); }

int pointToLogical(int device) {
    double v = device / conn().scale.Factor();
    int q = int(v);
    return q > v ? q - 1 : q;
}

// From the pixel of the first device pixel to the one after the last's.
TRect coverToLogical(const TRect& d) {
    return {pointToLogical(d.Left), pointToLogical(d.Top), pointToLogical(d.Right - 1) + 1,
            pointToLogical(d.Bottom - 1) + 1};
}

}  // namespace x11
