#pragma once

#include "support/ScopedEnvironment.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <optional>

// What a hung sound server looks like to its clients: a socket that takes every connection and
// never answers. While it lives, PULSE_SERVER points at it.
class SilentSoundServer {
public:
    SilentSoundServer() {
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (m_server.listen(m_dir.filePath(QStringLiteral("native")))) {
            m_environment.emplace("PULSE_SERVER", ("unix:" + m_server.fullServerName()).toUtf8());
        }
    }

    bool isListening() const { return m_server.isListening(); }
    // Whether a client has connected (seen once the event loop has run).
    bool hasCaller() const { return m_server.hasPendingConnections(); }

private:
    QTemporaryDir m_dir;
    QLocalServer m_server;
    std::optional<ScopedEnvironment> m_environment;
};
