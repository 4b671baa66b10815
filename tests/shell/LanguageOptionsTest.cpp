/*
 * Tests languageOptions, a list of (code, display name) pairs that starts with "auto" and names
 * each language in the default QLocale. It also tests languageDisplayName's fallback for unknown
 * codes. WithDefaultLocale sets the default locale for one test's scope and restores the old one
 * afterwards.
 */
#include "shell/LanguageOptions.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// previous_ is built before the constructor body runs, so it holds the old default before
// setDefault replaces it; the destructor restores it for later tests.
class WithDefaultLocale {
public:
    explicit WithDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~WithDefaultLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Keeps only the display names, so comparisons ignore the codes.
QStringList namesOf(const std::vector<std::pair<QString, QString>>& options) {
    QStringList names;
    for (const auto& option : options) {
        names << option.second;
    }
    return names;
}

} // namespace

TEST(LanguageOptions, EnglishLocaleListsAutoThenEighteenBareCodes) {
    const WithDefaultLocale english(QLocale(QStringLiteral("en_US")));
    const auto options = languageOptions();
    // 19 entries: "auto" followed by 18 languages.
    ASSERT_EQ(options.size(), 19U);
    EXPECT_EQ(options.front(),
              std::make_pair(QStringLiteral("auto"), QStringLiteral("Detect automatically")));
    // Index 14 is Chinese, the fourteenth language after "auto", listed under its bare code "zh"
    // rather than a regional one.
    EXPECT_EQ(options[14].first, QStringLiteral("zh"));
    EXPECT_EQ(namesOf(options).mid(1),
              (QStringList{"English", "Russian", "Ukrainian", "German", "Spanish", "French",
                           "Italian", "Portuguese", "Polish", "Dutch", "Turkish", "Romanian",
                           "Czech", "Chinese", "Japanese", "Korean", "Arabic", "Hindi"}));
}

TEST(LanguageOptions, FrenchNamesBeginWithACapitalWhileAutoComesFromTheStringTable) {
    const WithDefaultLocale french(QLocale(QStringLiteral("fr_FR")));
    const auto options = languageOptions();
    // The "auto" label stays English under a French locale, while the language names are localised
    // and capitalised, as in "Anglais".
    EXPECT_EQ(options[0].second, QStringLiteral("Detect automatically"));
    EXPECT_EQ(options[1], std::make_pair(QStringLiteral("en"), QStringLiteral("Anglais")));
    EXPECT_EQ(options[2].second, QStringLiteral("Russe"));
    EXPECT_EQ(options[4].second, QStringLiteral("Allemand"));
}

TEST(LanguageOptions, UnknownCodesShowAsTheCapitalizedCode) {
    // An unknown code gets its first letter upper-cased, so "qx" becomes "Qx".
    EXPECT_EQ(languageDisplayName(QStringLiteral("qx"), QStringLiteral("en_US")),
              QStringLiteral("Qx"));
    // A first letter whose capital is two letters stays whole.
    EXPECT_EQ(languageDisplayName(QStringLiteral("\u00dfx"), QStringLiteral("en_US")),
              QStringLiteral("SSx"));
}
