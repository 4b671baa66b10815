#include "support/SpokenPhrase.h"

#include "speech/testkit/ModelGenerator.h"
#include "support/EventLoopWait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

QByteArray phraseModel(const QString& phrase) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.bin"));
    speech::testkit::writePhraseModel(path.toStdString(), phrase.toStdString());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool speakIntoMicrophone(const QString& text) {
    const QTemporaryDir folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, text}) != 0) {
        return false;
    }
    // Played while the event loop runs, so that the application under test keeps working.
    QProcess player;
    player.start(QStringLiteral("paplay"),
                 {QStringLiteral("--device=brisselwand_speaker"), speech});
    return waitUntil([&] { return player.state() == QProcess::NotRunning; },
                     std::chrono::seconds(60)) &&
           player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
}

} // namespace testsupport
