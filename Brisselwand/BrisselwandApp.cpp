#include "BrisselwandApp.h"

#include "resources/StringTable.h"

#include <QApplication>

int BrisselwandApp::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brisselwand"));
    QApplication::setQuitOnLastWindowClosed(false);
    StringTable::install(app);
    return QApplication::exec();
}
