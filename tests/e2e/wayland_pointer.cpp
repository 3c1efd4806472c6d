/*
 * Drives a compositor's pointer as a Wayland client, with hand-written protocol tables in place of
 * generated ones. The constructor connects, catches the manager from the registry's announcements
 * and has it create a pointer; moves then go out on that pointer as raw requests. A failed step
 * leaves its text in the error string, and the destructor releases whatever was made.
 */
#include "wayland_pointer.h"

#include <wayland-client.h>

#include <cstring>

namespace e2e {

namespace {

// The two interfaces of wlr-virtual-pointer-unstable-v1 (version 1), as
// wayland-scanner would make them from the protocol's description.
extern const wl_interface virtualPointer;
// Argument types by position: five nulls serve requests of up to five plain arguments, and the
// tail from index 5 gives create_virtual_pointer its seat and new pointer.
const wl_interface* kTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr, &wl_seat_interface,
                                      &virtualPointer};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kTypes},          {"motion_absolute", "uuuuu", kTypes},
    {"button", "uuu", kTypes},          {"axis", "uuf", kTypes},
    {"frame", "", kTypes},              {"axis_source", "u", kTypes},
    {"axis_stop", "uu", kTypes},        {"axis_discrete", "uufi", kTypes},
    {"destroy", "", kTypes},
};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kTypes + 5},
    {"destroy", "", kTypes},
};
const wl_interface virtualPointer = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
const wl_interface kManager = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

// Opcodes are positions in the request tables above, so the order there must stay: motion_absolute
// is entry 1, frame entry 4, destroy entry 8.
enum : uint32_t { kMotionAbsolute = 1, kFrame = 4, kPointerDestroy = 8, kCreate = 0, kManagerDestroy = 1 };

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, kManager.name) == 0)
        *static_cast<wl_proxy**>(data) = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManager, 1));
}
void globalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {global, globalRemoved};

}  // namespace

WaylandPointer::WaylandPointer(const std::string& socket) {
    display_ = wl_display_connect(socket.c_str());
    if (!display_) {
        error_ = "cannot connect to the compositor at " + socket;
        return;
    }
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &kListener, &manager_);
    // The registry's announcements arrive during this round trip; manager_ is null until global()
    // has run.
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    if (!manager_) {
        error_ = "the compositor offers no virtual pointers";
        return;
    }
    // The first null holds the new object's place, the second is the optional seat, left unset.
    pointer_ = wl_proxy_marshal_constructor(manager_, kCreate, &virtualPointer, nullptr, nullptr);
    if (!pointer_ || wl_display_roundtrip(display_) < 0) error_ = "the compositor made no virtual pointer";
}

WaylandPointer::~WaylandPointer() {
    // The destroy request needs a live proxy, so it goes before wl_proxy_destroy; the connection
    // closes last.
    if (pointer_) wl_proxy_marshal(pointer_, kPointerDestroy);
    if (pointer_) wl_proxy_destroy(pointer_);
    if (manager_) wl_proxy_marshal(manager_, kManagerDestroy);
    if (manager_) wl_proxy_destroy(manager_);
    if (display_) wl_display_disconnect(display_);
}

bool WaylandPointer::moveTo(int x, int y, int width, int height) {
    if (!pointer_) return false;
    wl_proxy_marshal(pointer_, kMotionAbsolute, 0u, uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height));
    // The frame ends the group of events, so that the motion is taken as complete.
    wl_proxy_marshal(pointer_, kFrame);
    return wl_display_roundtrip(display_) >= 0;
}

}  // namespace e2e
