#pragma once
// What the bridge's files share: the connection, object references and
// the message helpers.

#include <cstdint>

#include "../core/controls.h"
#include "libdbus.h"

namespace atspi {

constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

DBusConnection* connection();
// A reply: sent whether or not the bus is reading. Takes `m`.
void sendMessage(DBusMessage* m);
// The desktop the registry embedded the application in.
const char* desktopName();
const char* desktopPath();
// Set by the registry through Application.Id.
void setApplicationId(std::int32_t id);
std::int32_t applicationId();

// An object the bridge serves: the application (control null) or a control.
struct Object {
    TControl* control = nullptr;
};

// The object at a path; false for a path that names none (or a control
// that is gone).
bool objectAt(const char* path, Object& out);
// Its path, e.g. "/org/a11y/atspi/accessible/3"; controls keep theirs for
// their lifetime.
String pathOf(TControl* control);
void forget(TControl& control);

// Serves a method call on an object path under /org/a11y/atspi.
DBusHandlerResult serve(DBusMessage* call);

// An action performed once the current message has been answered, so that
// what it does (even ending the program) comes after the reply.
void queueAction(TControl& control, int index);

// Screen coordinates, in device pixels: the form's place is its Left and
// Top; a control's, its parents' places added, each place and size mapped
// on its own as the backend maps them.
struct Rect {
    int x, y, width, height;
};
Rect screenRect(const TControl& control);

// Appending to a message. Strings are made valid UTF-8 on the way.
void put(DBusMessageIter* it, const char* s);
void put(DBusMessageIter* it, std::int32_t v);
void putUint(DBusMessageIter* it, std::uint32_t v);
void putBool(DBusMessageIter* it, bool v);
void putRef(DBusMessageIter* it, const char* name, const char* path);
void putRef(DBusMessageIter* it, const Object& o);

}  // namespace atspi
