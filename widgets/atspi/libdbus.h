#pragma once
// libdbus, loaded at run time. The program is not linked against it: it is
// loaded only once there is a bus to ask, and let go again when it turns out
// that no screen reader is there (about 1 MB of resident memory with what it
// pulls in).
//
// Inside namespace atspi each libdbus function used is a pointer of the
// same name, so the bridge's code reads as ordinary libdbus code; a call
// that slips outside the namespace fails to link.

#include <dbus/dbus.h>

#define ATSPI_LIBDBUS_FUNCTIONS(X)      \
    X(dbus_connection_open_private)     \
    X(dbus_connection_close)            \
    X(dbus_connection_unref)            \
    X(dbus_connection_get_is_connected) \
    X(dbus_connection_send)             \
    X(dbus_connection_send_with_reply)  \
    X(dbus_connection_read_write)       \
    X(dbus_connection_get_outgoing_size) \
    X(dbus_connection_has_messages_to_send) \
    X(dbus_connection_dispatch)         \
    X(dbus_connection_get_dispatch_status) \
    X(dbus_connection_set_exit_on_disconnect) \
    X(dbus_connection_set_watch_functions) \
    X(dbus_connection_set_timeout_functions) \
    X(dbus_connection_add_filter)       \
    X(dbus_connection_remove_filter)    \
    X(dbus_bus_set_unique_name)         \
    X(dbus_bus_get_unique_name)         \
    X(dbus_watch_get_unix_fd)           \
    X(dbus_watch_get_flags)             \
    X(dbus_watch_get_enabled)           \
    X(dbus_watch_handle)                \
    X(dbus_timeout_get_interval)        \
    X(dbus_timeout_get_enabled)         \
    X(dbus_timeout_handle)              \
    X(dbus_message_new_method_call)     \
    X(dbus_message_new_method_return)   \
    X(dbus_message_new_error)           \
    X(dbus_message_new_signal)          \
    X(dbus_message_unref)               \
    X(dbus_message_get_type)            \
    X(dbus_message_get_path)            \
    X(dbus_message_get_interface)       \
    X(dbus_message_get_member)          \
    X(dbus_message_get_signature)       \
    X(dbus_message_get_error_name)      \
    X(dbus_message_get_no_reply)        \
    X(dbus_message_set_no_reply)        \
    X(dbus_message_set_auto_start)      \
    X(dbus_message_is_signal)           \
    X(dbus_message_iter_init)           \
    X(dbus_message_iter_init_append)    \
    X(dbus_message_iter_get_arg_type)   \
    X(dbus_message_iter_get_basic)      \
    X(dbus_message_iter_next)           \
    X(dbus_message_iter_recurse)        \
    X(dbus_message_iter_append_basic)   \
    X(dbus_message_iter_open_container) \
    X(dbus_message_iter_close_container) \
    X(dbus_pending_call_set_notify)     \
    X(dbus_pending_call_steal_reply)    \
    X(dbus_pending_call_cancel)         \
    X(dbus_pending_call_unref)          \
    X(dbus_error_init)                  \
    X(dbus_error_free)                  \
    X(dbus_error_is_set)                \
    X(dbus_shutdown)

namespace atspi {

#define ATSPI_DECLARE(name) extern decltype(&::name) name;
ATSPI_LIBDBUS_FUNCTIONS(ATSPI_DECLARE)
#undef ATSPI_DECLARE

// Loads libdbus-1.so.3 and resolves every function above; false, with
// `missing` naming the library or the function that is not there.
bool loadLibdbus(const char*& missing);
// Unloads it, once no connection is left and dbus_shutdown has run.
void unloadLibdbus();

}  // namespace atspi
