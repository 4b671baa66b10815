#pragma once

#include <QString>
#include <utility>
#include <vector>

// The spoken languages the user can pick for dictation, as (code, display name) pairs: "auto"
// first, then eighteen codes in a fixed order, named in the user's current locale. Computed
// afresh at every call, so a change of locale shows at once.
std::vector<std::pair<QString, QString>> languageOptions();

// The name of a language code in the given ICU locale (for example "fr_FR"), its first character
// upper-cased; the code itself when the locale knows no name for it.
QString languageDisplayName(const QString& code, const QString& locale);
