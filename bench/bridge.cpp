// What the screen reader bridge costs: opros started in turn with no bus,
// with an accessibility bus, with a session bus whose accessibility service
// says assistive technology is off, and with a session bus that has no
// accessibility service, each on a private Xvfb. With the accessibility bus,
// the time from the question's pixels on the screen to the registry listing
// the application; for each, what resident memory the bridge adds and
// whether libdbus is still mapped once opros is up and settled. The time to
// visible must be the same every way.
//
//   bridge <opros> [runs]     (inside a private session bus: bench/run)

#include <X11/Xatom.h>
#include <dbus/dbus.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "process.h"

using namespace bench;

namespace {

std::string rootString(Display* d, const char* name) {
    Atom prop = XInternAtom(d, name, True);
    std::string value;
    if (prop == None) return value;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 1024, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) == Success &&
        data)
        value.assign(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    return value;
}

// The number of applications the registry lists on its desktop.
int desktopChildren(DBusConnection* c) {
    DBusMessage* m = dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                  "org.freedesktop.DBus.Properties", "Get");
    const char* iface = "org.a11y.atspi.Accessible";
    const char* prop = "ChildCount";
    dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, 2000, nullptr);
    dbus_message_unref(m);
    int count = -1;
    DBusMessageIter it, v;
    if (reply && dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&it, &v);
        if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_INT32) dbus_message_iter_get_basic(&v, &count);
    }
    if (reply) dbus_message_unref(reply);
    return count;
}

bool mapsLibdbus(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libdbus-1.so") != std::string::npos) return true;
    return false;
}

struct Run {
    double visible;     // s from fork to the question on the screen
    double registered;  // s from then to the registry listing it (bus only)
    long rssKb;         // VmRSS once up and settled
    bool libdbus;       // mapped then
};

// `session` is the session bus opros is given, or none.
Run runOnce(const XServer& x, const std::string& opros, DBusConnection* registry, const std::string& session = "") {
    int before = registry ? desktopChildren(registry) : 0;
    if (session.empty()) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
    double start = now();
    pid_t pid = spawn(opros, x.display());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    double visible = waitVisible(x.probe(), pid, start);
    if (visible < 0) {
        std::fprintf(stderr, "bench: opros did not show its window\n");
        std::exit(1);
    }
    double registered = 0;
    if (registry) {
        while (desktopChildren(registry) <= before) {
            if (now() - start > 10) {
                std::fprintf(stderr, "bench: opros did not register with the accessibility registry\n");
                std::exit(1);
            }
            sleepFor(0.0005);
        }
        registered = now() - start - visible;
    }
    sleepFor(0.3);  // settled: waiting for events
    Run r{visible, registered, status(pid, "VmRSS"), mapsLibdbus(pid)};
    kill(pid);
    waitCleared(x.probe());
    if (registry)  // gone from the registry before the next run
        for (double t = now(); desktopChildren(registry) > before && now() - t < 5;) sleepFor(0.001);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bridge <opros> [pairs]\n");
        return 2;
    }
    std::string opros = argv[1];
    int pairs = argc > 2 ? std::atoi(argv[2]) : 21;
    const char* sessionVar = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!sessionVar) {
        std::fprintf(stderr, "bench: bridge runs inside a session bus (dbus-run-session)\n");
        return 2;
    }
    // The launcher below owns org.a11y.Bus on this one, whose status says
    // assistive technology is off.
    std::string offSession = sessionVar;
    // And a session bus with no accessibility service at all.
    e2e::Process bare({"/usr/bin/dbus-daemon", "--config-file=tests/atspi/session.conf", "--nofork", "--print-address"},
                      e2e::environmentWith({}));
    std::string bareSession;
    for (double t = now(); bareSession.find('\n') == std::string::npos && now() - t < 10; sleepFor(0.01))
        bareSession = bare.stdoutText();
    if (bareSession.find('\n') == std::string::npos) {
        std::fprintf(stderr, "bench: the second session bus gave no address: %s\n", bare.stderrText().c_str());
        return 1;
    }
    bareSession.resize(bareSession.find('\n'));

    XServer plain, withBus;
    e2e::Process launcher({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                          e2e::environmentWith({"DISPLAY=" + withBus.display()}));
    std::string address;
    for (double t = now(); address.empty() && now() - t < 10; sleepFor(0.01))
        address = rootString(withBus.probe(), "AT_SPI_BUS");
    if (address.empty()) {
        std::fprintf(stderr, "bench: the bus launcher set no AT_SPI_BUS: %s\n", launcher.stderrText().c_str());
        return 1;
    }
    // opros is to find the accessibility bus only where the launcher put it.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DBusConnection* registry = dbus_connection_open_private(address.c_str(), nullptr);
    if (!registry || !dbus_bus_register(registry, nullptr)) {
        std::fprintf(stderr, "bench: cannot connect to the accessibility bus\n");
        return 1;
    }

    for (int i = 0; i < 3; ++i) {  // warm-up; the first one starts the registry
        runOnce(plain, opros, nullptr);
        runOnce(withBus, opros, registry);
    }
    std::vector<double> visPlain, visBus, reg, rssPlain, rssBus, rssAdded, rssOff, rssOffAdded, rssBare,
        rssBareAdded;
    int mapped[4] = {};
    for (int i = 0; i < pairs; ++i) {
        Run a = runOnce(plain, opros, nullptr);
        Run b = runOnce(withBus, opros, registry);
        Run c = runOnce(plain, opros, nullptr, offSession);
        Run d = runOnce(plain, opros, nullptr, bareSession);
        visPlain.push_back(a.visible);
        visBus.push_back(b.visible);
        reg.push_back(b.registered);
        rssPlain.push_back(double(a.rssKb));
        rssBus.push_back(double(b.rssKb));
        rssAdded.push_back(double(b.rssKb - a.rssKb));
        rssOff.push_back(double(c.rssKb));
        rssOffAdded.push_back(double(c.rssKb - a.rssKb));
        rssBare.push_back(double(d.rssKb));
        rssBareAdded.push_back(double(d.rssKb - a.rssKb));
        mapped[0] += a.libdbus;
        mapped[1] += b.libdbus;
        mapped[2] += c.libdbus;
        mapped[3] += d.libdbus;
    }
    auto line = [](const char* what, const std::vector<double>& v, double scale, const char* unit) {
        Stats s = stats(v);
        std::printf("  %-34s median %8.2f  min %8.2f  max %8.2f %s\n", what, s.median * scale, s.min * scale,
                    s.max * scale, unit);
        figure(std::string("screen reader bridge: ") + what + " (" + unit + ")", s.median * scale, scale == 1 ? 0 : 2);
    };
    std::printf("Screen reader bridge: %d runs each way, in turn\n", pairs);
    line("time to visible, no bus", visPlain, 1000, "ms");
    line("time to visible, bus", visBus, 1000, "ms");
    line("registered, after the first paint", reg, 1000, "ms");
    line("VmRSS once up, no bus", rssPlain, 1, "kB");
    line("VmRSS once up, bus", rssBus, 1, "kB");
    line("VmRSS the bridge adds, pair by pair", rssAdded, 1, "kB");
    line("VmRSS once up, a11y off", rssOff, 1, "kB");
    line("VmRSS a11y off adds, pair by pair", rssOffAdded, 1, "kB");
    line("VmRSS once up, no a11y service", rssBare, 1, "kB");
    line("VmRSS no a11y service adds", rssBareAdded, 1, "kB");
    std::printf("  libdbus mapped once settled: no bus %d, bus %d, a11y off %d, no a11y service %d of %d runs\n",
                mapped[0], mapped[1], mapped[2], mapped[3], pairs);
    dbus_connection_close(registry);
    dbus_connection_unref(registry);
    return 0;
}
