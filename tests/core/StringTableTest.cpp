/*
 * Guards the string table and its formatter. One test reads the English translation file and
 * collects each source text that has a non-empty translation. It then requires each to appear, as
 * a quoted C++ literal, somewhere in the application's .cpp and .h files. The other tests check
 * that StringTable::format fills %@ placeholders left to right without expanding text it has
 * inserted, and that it picks singular or plural wording from a count.
 */
#include "resources/StringTable.h"

#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The keys of the Linux string table that carry a translation.
QStringList translatedKeys() {
    QFile file(QStringLiteral(BRISSELWAND_SOURCE_DIR "/resources/strings/brisselwand_en.ts"));
    // An unreadable file yields no keys, and the test's ASSERT_FALSE then fails instead of passing
    // with nothing to check.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QXmlStreamReader xml(&file);
    QStringList keys;
    // source keeps the last source text read, so each translation element is credited to the
    // source that comes before it.
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") &&
                   !xml.readElementText(QXmlStreamReader::IncludeChildElements)
                        .trimmed()
                        .isEmpty()) {
            // IncludeChildElements also gathers text nested inside the translation element, and a
            // translation that holds only whitespace is not counted.
            keys.append(source);
        }
    }
    // A parse error makes atEnd true early, so this check keeps a broken file from silently
    // dropping keys.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return keys;
}

// Every source file of the application, concatenated.
QString applicationSources() {
    QString all;
    // The keys are matched as plain text against the concatenation, so a literal in any file
    // counts and the order of the files does not matter.
    QDirIterator it(QStringLiteral(BRISSELWAND_SOURCE_DIR "/Brisselwand"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            all += QString::fromUtf8(file.readAll());
        }
    }
    return all;
}

// Backslashes are escaped before quotes: a"b becomes "a\"b". The other order would double the
// backslash added for the quote.
QString asStringLiteral(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

TEST(StringTable, EveryTranslatedKeyIsATextOfTheCode) {
    const QStringList keys = translatedKeys();
    ASSERT_FALSE(keys.isEmpty());
    const QString sources = applicationSources();
    for (const QString& key : keys) {
        EXPECT_TRUE(sources.contains(asStringLiteral(key)))
            << "the table translates \"" << key.toStdString() << "\", which no code shows";
    }
}

} // namespace

TEST(StringTable, FormatFillsThePlaceholdersInOrderAndLeavesArgumentsAlone) {
    EXPECT_EQ(
        StringTable::format("%@ free on %@", {QStringLiteral("45.0 GB"), QStringLiteral("Data")}),
        QStringLiteral("45.0 GB free on Data"));
    // An argument that itself holds a placeholder is not filled again.
    EXPECT_EQ(StringTable::format("%@ free on %@", {QStringLiteral("%@"), QStringLiteral("x")}),
              QStringLiteral("%@ free on x"));
    // Too few arguments leave the rest of the text as it is.
    EXPECT_EQ(StringTable::format("%@ free on %@", {QStringLiteral("1 MB")}),
              QStringLiteral("1 MB free on %@"));
}

TEST(StringTable, FormatForACountTakesTheFormOfItsNumber) {
    for (const auto& [count, expected] :
         {std::pair{1, "1 dictation stored"}, std::pair{0, "0 dictations stored"},
          std::pair{3, "3 dictations stored"}}) {
        // The count picks the form and the list fills the placeholder, so 1 gives the singular and
        // both 0 and 3 give the plural.
        EXPECT_EQ(StringTable::format("%@ dictations stored", count, {QString::number(count)}),
                  QString::fromUtf8(expected));
    }
}
