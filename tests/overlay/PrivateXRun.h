#pragma once

// Runs the current test again in a child process on an X server of its own, so that the pointer,
// the focus, the top of the screen and the root window's properties belong to this test alone
// while other tests run beside it. True in that child, where the test's body runs; false in the
// parent, which has checked the child's result.
bool inPrivateXServer();
