#include "platform/LoginItem.h"

#include "platform/AtomicFile.h"
#include "platform/StandardFolders.h"

#include <QCoreApplication>
#include <QFile>

namespace platform {

namespace {

// Characters that make the desktop entry rules require double quotes around an argument.
const QString reservedCharacters = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// The general escape rules of a desktop entry's string values, applied after quoting.
QString escapeStringValue(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

LoginItem::LoginItem(QString entryPath, QString executablePath)
    : m_entryPath(std::move(entryPath))
    , m_executablePath(std::move(executablePath)) {}

LoginItem LoginItem::forThisApplication() {
    return LoginItem(configurationFolder() + QStringLiteral("/autostart/brisselwand.desktop"),
                     QCoreApplication::applicationFilePath());
}

QString LoginItem::execArgument(const QString& argument) {
    QString text = argument;
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool needsQuotes =
        argument.isEmpty() || std::any_of(argument.begin(), argument.end(),
                                          [](QChar c) { return reservedCharacters.contains(c); });
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : std::as_const(text)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\')) {
                quoted += QLatin1Char('\\');
            }
            quoted += c;
        }
        text = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return escapeStringValue(text);
}

QString LoginItem::desktopEntry(const QString& executablePath) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Brisselwand\n"
                          "Comment=Dictation that types where the cursor is\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executablePath));
}

std::optional<QString> LoginItem::registerItem() const {
    return writeFileAtomically(m_entryPath, desktopEntry(m_executablePath).toUtf8());
}

std::optional<QString> LoginItem::unregisterItem() const {
    QFile file(m_entryPath);
    if (!file.exists() || file.remove()) {
        return std::nullopt;
    }
    return file.errorString();
}

bool LoginItem::isEnabled() const {
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup &&
                   line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden")) {
            if (line.section(QLatin1Char('='), 1).trimmed() == QLatin1String("true")) {
                return false;
            }
        }
    }
    return true;
}

} // namespace platform
