#include "resources/StringTable.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
constexpr const char* context = "Brisselwand";
}

void StringTable::install(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/strings/brisselwand_en.qm"))) {
        QCoreApplication::installTranslator(translator);
    } else {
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
