/*
 * Hands the command line to BrisselwandApp::run and returns its exit code.
 */
#include "BrisselwandApp.h"

int main(int argc, char** argv) {
    return BrisselwandApp::run(argc, argv);
}
