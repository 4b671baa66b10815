/*
 * Provides test audio helpers. phraseModel() builds a model file in a temporary folder and returns
 * its bytes. writeSpeech() synthesizes text into a WAV file, and playIntoMicrophone() plays that
 * file on the test's sound device; speakIntoMicrophone() runs the two in turn.
 */
#include "support/SpokenPhrase.h"

#include "speech/testkit/ModelGenerator.h"
#include "support/EventLoopWait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

QByteArray phraseModel(const QString& phrase) {
    // The folder is removed when the function returns, which is after the file has been read.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("model.bin"));
    speech::testkit::writePhraseModel(path.toStdString(), phrase.toStdString());
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeSpeech(const QString& text, const QString& path) {
    return QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), path, text}) == 0;
}

bool playIntoMicrophone(const QString& file) {
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=brisselwand_speaker"), file});
    // Polling through waitUntil keeps the event loop running while the file plays. A player that
    // is still running after 60 seconds counts as a failure.
    return waitUntil([&] { return player.state() == QProcess::NotRunning; },
                     std::chrono::seconds(60)) &&
           player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
}

bool speakIntoMicrophone(const QString& text) {
    const QTemporaryDir folder;
    const QString speech = folder.filePath(QStringLiteral("speech.wav"));
    return writeSpeech(text, speech) && playIntoMicrophone(speech);
}

} // namespace testsupport
