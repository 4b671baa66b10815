/*
 * Names the dictation languages using ICU's display-name data. Each code becomes an ICU locale, is
 * asked for its language name as spoken in the current Qt locale, and the result is capitalised,
 * with the bare code used when ICU returns nothing.
 */
#include "shell/LanguageOptions.h"

#include "resources/StringTable.h"

#include <QLocale>
#include <array>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

// The options are offered in this order.
constexpr std::array languageCodes{"en", "ru", "uk", "de", "es", "fr", "it", "pt", "pl",
                                   "nl", "tr", "ro", "cs", "zh", "ja", "ko", "ar", "hi"};

// Upper-cases the first character by the locale-independent Unicode mapping, which may turn it
// into several characters.
QString capitalized(const QString& name) {
    if (name.isEmpty()) {
        return name;
    }
    // A character outside the Basic Multilingual Plane takes two UTF-16 units, which are
    // upper-cased together. A lone high surrogate at the end counts as one unit. For example,
    // "français" becomes "Français".
    const qsizetype firstLength = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.first(firstLength).toUpper() + name.sliced(firstLength);
}

} // namespace

QString languageDisplayName(const QString& code, const QString& locale) {
    // toLatin1 expects ASCII names such as "fr" or "fr_FR".
    const icu::Locale language(code.toLatin1().constData());
    const icu::Locale display(locale.toLatin1().constData());
    icu::UnicodeString name;
    language.getDisplayLanguage(display, name);
    // ICU's UnicodeString stores UTF-16, so its buffer converts straight to a QString of
    // name.length() units.
    QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(name.getBuffer()), name.length());
    // When ICU gives an empty name, the code itself is shown, capitalised by the same rule: "hi"
    // would read "Hi".
    return capitalized(text.isEmpty() ? code : text);
}

std::vector<std::pair<QString, QString>> languageOptions() {
    std::vector<std::pair<QString, QString>> options;
    // The list holds 19 entries: "auto" followed by the 18 codes.
    options.reserve(languageCodes.size() + 1);
    options.emplace_back(QStringLiteral("auto"), StringTable::localized("Detect automatically"));
    // QLocale().name() gives a form such as "de_DE", which ICU takes as a locale ID.
    const QString locale = QLocale().name();
    for (const char* const code : languageCodes) {
        const QString bare = QString::fromLatin1(code);
        options.emplace_back(bare, languageDisplayName(bare, locale));
    }
    return options;
}
