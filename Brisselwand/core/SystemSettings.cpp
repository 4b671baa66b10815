/*
 * Checks an address before handing it to the desktop URL opener, and reveals the executable in the
 * file manager.
 */
#include "core/SystemSettings.h"

#include "platform/DesktopSettings.h"
#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QUrl>

void openSettings(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    // A relative text parses but has no scheme.
    if (address.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        return;
    }
    platform::openDesktopUrl(url);
}

void revealAppInFinder() {
    platform::revealInFileManager(QCoreApplication::applicationFilePath());
}
