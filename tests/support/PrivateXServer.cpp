#include "support/PrivateXServer.h"

PrivateXServer::PrivateXServer(const QStringList& extraArguments) {
    // Xvfb writes the display number it chose to the -displayfd descriptor once it accepts
    // connections; the shell hands it our stdout as descriptor 3 and silences the rest.
    const QString command = QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -screen 0 "
                                           "640x480x24 %1 3>&1 1>/dev/null 2>/dev/null")
                                .arg(extraArguments.join(QLatin1Char(' ')));
    m_process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!m_process.waitForStarted(10000)) {
        return;
    }
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(10000);
    }
    const QString number = QString::fromLatin1(m_process.readLine()).trimmed();
    if (!number.isEmpty()) {
        m_display = QLatin1Char(':') + number;
    }
}

PrivateXServer::~PrivateXServer() {
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
