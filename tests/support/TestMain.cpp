// Runs a GoogleTest suite inside a QApplication, so widgets, timers and the clipboard work.
#include "resources/StringTable.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    // Listing the tests (CTest's discovery) must work without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    StringTable::install(app);
    return RUN_ALL_TESTS();
}
