#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A desktop settings program (GNOME's, which the application starts when no other desktop is
// named) that only writes down how it was started. Its folder goes first on the PATH of the
// process under test.
class SettingsStandIn {
public:
    SettingsStandIn();

    QString folder() const { return dir_.path(); }
    // The arguments it was started with (the settings page), once it was; empty when it was not
    // started within a generous limit.
    QByteArray waitForOpenedPage() const;

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
