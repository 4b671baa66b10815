/*
 * Routes every lookup through Qt's translation system under one fixed context. install() loads the
 * bundled table, the localized overloads translate, and format() then fills "%@" placeholders in
 * one left-to-right scan.
 */
#include "resources/StringTable.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
// Every lookup uses this context, so the table's entries must be filed under it.
constexpr const char* context = "Brisselwand";

// Each "%@" in order takes the next argument; the arguments are never searched themselves.
QString fill(const QString& pattern, const QStringList& arguments) {
    const QLatin1String placeholder("%@");
    QString text;
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        const qsizetype at = pattern.indexOf(placeholder, from);
        // Extra arguments are dropped, and unfilled placeholders stay: "%@ of %@" with ["3"] gives
        // "3 of %@".
        if (at < 0) {
            break;
        }
        text += pattern.mid(from, at - from);
        text += argument;
        from = at + placeholder.size();
    }
    return text + pattern.mid(from);
}
} // namespace

void StringTable::install(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/strings/brisselwand_en.qm"))) {
        QCoreApplication::installTranslator(translator);
    } else {
        // A table that does not load is freed, not installed, and texts stay in English.
        delete translator;
    }
}

QString StringTable::localized(const char* english) {
    return QCoreApplication::translate(context, english);
}

QString StringTable::localized(const char* english, const char* disambiguation) {
    return QCoreApplication::translate(context, english, disambiguation);
}

QString StringTable::localized(const char* english, int count) {
    return QCoreApplication::translate(context, english, nullptr, count);
}

QString StringTable::format(const char* english, const QStringList& arguments) {
    return fill(localized(english), arguments);
}

QString StringTable::format(const char* english, int count, const QStringList& arguments) {
    return fill(localized(english, count), arguments);
}
