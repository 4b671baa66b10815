/*
 * Writes an executable shell script, named like the settings program, into a temporary folder.
 * When the script runs it records its arguments, and waitForOpenedPage() polls for up to 30
 * seconds for that record and returns its trimmed contents.
 */
#include "support/SettingsStandIn.h"

#include "support/EventLoopWait.h"

#include <QFile>

namespace testsupport {

SettingsStandIn::SettingsStandIn() {
    QFile script(dir_.filePath(QStringLiteral("gnome-control-center")));
    script.open(QIODevice::WriteOnly);
    // Written aside and renamed, so that the record never shows up before its contents.
    script.write("#!/bin/sh\nd=$(dirname \"$0\")\necho \"$@\" > \"$d/settings-opening\"\n"
                 "mv \"$d/settings-opening\" \"$d/settings-opened\"\n");
    script.close();
    // Without the owner's execute bit, a PATH lookup would not run the script.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

QByteArray SettingsStandIn::waitForOpenedPage() const {
    const QString record = dir_.filePath(QStringLiteral("settings-opened"));
    if (!waitUntil([&] { return QFile::exists(record); }, std::chrono::seconds(30))) {
        return {};
    }
    QFile opened(record);
    opened.open(QIODevice::ReadOnly);
    return opened.readAll().trimmed();
}

} // namespace testsupport
