"""A stand-in for the accessibility bus and its registry, on the test's
session bus, that misbehaves in one way:

  garbage-embed   answers the registration with a number
  garbage-keys    takes the registration, answers keys with a string
  silent-keys     takes the registration, never answers a key
  slow-keys       takes the registration, answers each key (passed on) 2 s late

It owns org.a11y.Bus there too, naming the session bus itself as the
accessibility bus, with org.a11y.Status saying a screen reader runs. It
prints one line for each call it gets."""

import sys

from gi.repository import Gio, GLib

mode = sys.argv[1]
EMBED_REPLY = "i" if mode == "garbage-embed" else "(so)"
KEY_REPLY = "s" if mode == "garbage-keys" else "b"
INTERFACES = """
<node>
  <interface name="org.a11y.Bus">
    <method name="GetAddress"><arg direction="out" type="s"/></method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="read"/>
    <property name="ScreenReaderEnabled" type="b" access="read"/>
  </interface>
  <interface name="org.a11y.atspi.Socket">
    <method name="Embed"><arg direction="in" type="(so)"/><arg direction="out" type="%s"/></method>
  </interface>
  <interface name="org.a11y.atspi.DeviceEventController">
    <method name="NotifyListenersSync"><arg direction="in" type="(uinnisb)"/><arg direction="out" type="%s"/></method>
  </interface>
</node>
""" % (EMBED_REPLY, KEY_REPLY)

address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
held = []  # calls never answered


def on_call(conn, sender, path, iface, method, params, invocation):
    print(method, flush=True)
    if method == "GetAddress":
        invocation.return_value(GLib.Variant("(s)", (address,)))
    elif method == "Embed":
        if mode == "garbage-embed":
            invocation.return_value(GLib.Variant("(i)", (42,)))
        else:
            invocation.return_value(GLib.Variant("((so))", ((conn.get_unique_name(),
                                                              "/org/a11y/atspi/accessible/root"),)))
    elif method == "NotifyListenersSync":
        if mode == "silent-keys":
            held.append(invocation)
        elif mode == "slow-keys":
            GLib.timeout_add(2000, lambda: invocation.return_value(GLib.Variant("(b)", (False,))) and False)
        else:
            invocation.return_value(GLib.Variant("(s)", ("consumed",)))


def on_property(conn, sender, path, iface, name):
    return GLib.Variant("b", name == "ScreenReaderEnabled")


def on_bus(conn, name):
    conn.register_object("/org/a11y/bus", node.lookup_interface("org.a11y.Bus"), on_call)
    conn.register_object("/org/a11y/bus", node.lookup_interface("org.a11y.Status"), None, on_property)
    conn.register_object("/org/a11y/atspi/accessible/root", node.lookup_interface("org.a11y.atspi.Socket"), on_call)
    conn.register_object("/org/a11y/atspi/registry/deviceeventcontroller",
                         node.lookup_interface("org.a11y.atspi.DeviceEventController"), on_call)


owned = []


def on_name(conn, name):
    owned.append(name)
    if len(owned) == 2:
        print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.atspi.Registry", Gio.BusNameOwnerFlags.NONE, None, on_name, None)
GLib.MainLoop().run()
