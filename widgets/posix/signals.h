#pragma once
// SIGTERM and SIGINT, for the event loop of a Unix backend. They are caught
// from the start of the process, before the connection to the windowing
// system is even tried: until the loop runs there is nothing to close and
// nothing to lose, and the process ends at once with status 0; while it
// runs a signal makes a descriptor readable, which the loop polls beside
// its connection. It also sets a deadline for the end: whatever the loop is
// doing then, a quarter of a second later the process ends with status 0,
// so that a call inside a library that waits for its peer with no deadline
// of its own (Xlib's for a server another client has grabbed, or that is
// stopped) cannot hold it.

namespace posix {

// The descriptor a signal makes readable.
int signalFd();
// The loop runs (true), or no longer runs (false).
void setLooping(bool looping);
// Empties the descriptor; true when a signal came since the last call.
bool takeSignals();
// Nothing of the end can wait for a peer any more: a signal's deadline, if
// one is set, is lifted.
void liftEndDeadline();

}  // namespace posix
