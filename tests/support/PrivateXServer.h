#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// An Xvfb of the test's own, on a display number the server picks itself, stopped with the
// object. Lets a test see the application against an X server configured unlike the shared one
// (for example without the XTest extension: PrivateXServer({"-extension", "XTEST"})).
class PrivateXServer {
public:
    explicit PrivateXServer(const QStringList& extraArguments = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when the server did not come up.
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};
