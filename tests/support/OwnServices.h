#pragma once

// Tests that press keys, own the clipboard, grab the keyboard, wait for a window to take the
// input focus or play into the sound server's microphone depend on state every other client of
// those servers sees, so they must not share them with tests running in parallel. Such a test
// starts with RUN_IN_OWN_SERVICES(): the test is run again in a child process with an X server, a
// D-Bus session and a sound server of its own (the same setup as tools/test), and the child's
// outcome becomes the test's.
#include <QString>

namespace testsupport {

// True inside the child: go on with the test. In the calling process: runs the child, records a
// failure when it fails, and returns false. `xDisplay`, when given, is the X server the child
// uses in place of the one the services start (for a server configured unlike the usual one).
bool inOwnServices(const QString& xDisplay = {});

// True inside such a child.
bool isOwnServicesChild();

} // namespace testsupport

#define RUN_IN_OWN_SERVICES(...)                                                                   \
    if (!testsupport::inOwnServices(__VA_ARGS__))                                                  \
    return
