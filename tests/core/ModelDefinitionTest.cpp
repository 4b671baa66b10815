/*
 * Checks the fixed model catalogue, the memory-based model recommendation, the locale-aware size
 * text and value equality of model statuses. Each test reads the static catalogue through
 * ModelDefinition::all() and find(), so the expected ids and texts here must follow any change to
 * the catalogue's order or wording.
 */
#include "core/ModelDefinition.h"

#include "core/ModelStatus.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(ModelDefinition, CatalogueLookupsAndDescriptions) {
    QStringList ids;
    for (const ModelDefinition& row : ModelDefinition::all()) {
        ids.append(row.id);
        // Every catalogue entry must carry a description; the id is streamed so a failure names
        // the entry.
        EXPECT_FALSE(row.detail().isEmpty()) << row.id.toStdString();
    }
    // The order of all() is part of the contract: selection repair and other callers rely on
    // catalogue order.
    EXPECT_EQ(ids, (QStringList{"turbo-compact", "large-v3-turbo", "large-v3", "small"}));
    EXPECT_EQ(ModelDefinition::find(QStringLiteral("small"))->engineVariant, "small");
    EXPECT_EQ(ModelDefinition::find(QStringLiteral("turbo-compact"))->detail(),
              "Fast and accurate, Russian and English");
    // An id outside the catalogue yields an empty optional rather than a default entry.
    EXPECT_FALSE(ModelDefinition::find(QStringLiteral("tiny")).has_value());
    // A hand-built definition with an id the catalogue does not hold has an empty description.
    EXPECT_EQ((ModelDefinition{QStringLiteral("tiny"), {}, {}, 1}.detail()), QString());
}

TEST(ModelDefinition, RecommendationSwitchesAtSevenAndAHalfGibibytes) {
    // 7.5 × 1024³ bytes: at or above it the compact turbo model is recommended, one byte less
    // falls back to the small one, and zero memory does too.
    constexpr std::uint64_t threshold = 8'053'063'680;
    EXPECT_EQ(ModelDefinition::recommendedFor(threshold).id, "turbo-compact");
    EXPECT_EQ(ModelDefinition::recommendedFor(threshold - 1).id, "small");
    EXPECT_EQ(ModelDefinition::recommendedFor(0).id, "small");
}

TEST(ModelDefinition, SizeTextChoosesTheUnitBeforeRounding) {
    // The default locale is saved here and restored at the end, since setDefault below would
    // otherwise leave German formatting for later tests.
    const QLocale previous;
    struct Case {
        QLocale locale;
        double mb;
        QString text;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // 999.6 stays in MB because it is below 1000 before rounding and only then rounds to "1,000
    // MB", while exactly 1000 switches to GB as "1.0 GB"; 574.5 rounds up to 575, and German swaps
    // the decimal and grouping separators.
    const QList<Case> cases{
        {english, 632, "632 MB"},    {english, 490, "490 MB"},  {english, 1600, "1.6 GB"},
        {english, 3100, "3.1 GB"},   {english, 1000, "1.0 GB"}, {english, 999.6, "1,000 MB"},
        {english, 574.5, "575 MB"},  {english, 0, "0 MB"},      {german, 1600, "1,6 GB"},
        {german, 999.6, "1.000 MB"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(sizeText(c.mb), c.text) << c.mb;
    }
    QLocale::setDefault(previous);
}

TEST(ModelStatus, EqualityComparesCaseAndAttachedValues) {
    // Statuses of the same case still differ when their attached fraction or size differs.
    EXPECT_NE(ModelStatus::downloading({0.5, 632}), ModelStatus::downloading({0.5, 1600}));
    EXPECT_EQ(ModelStatus::downloading({0.5, 632}), ModelStatus::downloading({0.5, 632}));
    EXPECT_NE(ModelStatus::failed(DownloadFailure::network(0.25)),
              ModelStatus::failed(DownloadFailure::noSpace(0.25, 0)));
    EXPECT_EQ(ModelStatus::failed(DownloadFailure::other(QStringLiteral("x"))),
              ModelStatus::failed(DownloadFailure::other(QStringLiteral("x"))));
    EXPECT_NE(ModelStatus::ready(), ModelStatus::preparing());
    // A default-constructed status is the not-downloaded case.
    EXPECT_EQ(ModelStatus(), ModelStatus::notDownloaded());
    // A no-space failure keeps its free megabytes and can be reached through failure() and
    // asNoSpace().
    EXPECT_EQ(ModelStatus::failed(DownloadFailure::noSpace(800, 10)).failure()->asNoSpace()->freeMB,
              10);
    // Only cases that carry a fraction report progress; ready has none.
    EXPECT_FALSE(ModelStatus::ready().progress().has_value());
}
