#pragma once

// The application's entry: brings the services up in their start-up order, shows the tray item
// and the first screen, and runs the event loop. One copy runs per user session; starting it
// again brings that copy's window forward.
class BrisselwandApp {
public:
    static int run(int argc, char** argv);

    // The window at launch: the install screen when the running copy must be installed, else
    // the onboarding until it was completed, else none (the tray item only).
    static void showFirstScreen();

    // The application was started again while it runs: the settings on General once the
    // onboarding is completed, else the onboarding from its first step.
    static void reopen();
};
