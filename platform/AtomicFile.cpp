#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& contents) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("Cannot create the folder %1").arg(folder);
    }
    QSaveFile file(path);
    // Unbuffered, so that a short write (a full disk, a file-size limit) shows here and the
    // temporary file is thrown away instead of replacing the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    if (file.write(contents) != contents.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

QString moveAside(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    const QString stem =
        path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'hhmmss"));
    QString target = stem;
    for (int attempt = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++attempt) {
        target = stem + QLatin1Char('-') + QString::number(attempt);
    }
    return QFile::rename(path, target) ? target : QString();
}

} // namespace platform
