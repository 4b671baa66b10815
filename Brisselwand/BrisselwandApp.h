#pragma once

// The application's entry: brings the services up in their start-up order and runs the event loop.
class BrisselwandApp {
public:
    static int run(int argc, char** argv);
};
