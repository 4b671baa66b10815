/*
 * Checks that the bundled Geist faces are found by Qt's font matching. Each face must resolve to
 * its own PostScript name at the requested pixel size and weight. A family that does not exist
 * must come back as something other than Geist. Symbols the monospace face lacks must still shape
 * into a real glyph from a fallback font.
 */
#include "design/Geist.h"

#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

TEST(Geist, EveryFaceResolvesToItsOwnFileAtItsWeight) {
    // An empty list means every face was found; the loop then checks that matching picks each one
    // rather than a neighbour.
    EXPECT_TRUE(Geist::missingFaces().isEmpty());
    for (const Geist::Face face : Geist::allFaces) {
        const QFont font = Geist::font(face, 15);
        EXPECT_EQ(Geist::resolvedPostScriptName(font), Geist::postScriptName(face));
        EXPECT_EQ(QFontInfo(font).pixelSize(), 15);
    }
    // Weights are checked on two faces only, against Qt's named weight constants.
    EXPECT_EQ(QFontInfo(Geist::font(Geist::Face::light, 20)).weight(), QFont::Light);
    EXPECT_EQ(QFontInfo(Geist::font(Geist::Face::semiBold, 20)).weight(), QFont::DemiBold);
}

TEST(Geist, AFamilyThatIsNotInstalledIsDetectedAsAFallback) {
    QFont elsewhere(QStringLiteral("No Such Family Anywhere"));
    elsewhere.setPixelSize(13);
    // Any resolved name that does not start with Geist passes, whatever system font stands in.
    EXPECT_FALSE(Geist::resolvedPostScriptName(elsewhere).startsWith(QLatin1String("Geist")));
}

// The modifier-key symbols are not in the Geist files; they must still come out as real glyphs
// from a fallback font rather than as empty boxes.
TEST(Geist, ModifierSymbolsRenderThroughAFallbackFont) {
    const QFont mono = Geist::font(Geist::Face::monoRegular, 12);
    for (const char* text : {"⌘", "⌥", "⇧", "⌃", "↵", "·"}) {
        const QString symbol = QString::fromUtf8(text);
        QTextLayout layout(symbol, mono);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A single symbol must shape as one run, so it comes from one font.
        ASSERT_EQ(runs.size(), 1) << symbol.toStdString();
        const QRawFont raw = runs.first().rawFont();
        // Glyph index 0 is a font's missing-glyph slot, and value(0) also gives 0 for an empty
        // list, so a non-zero index together with a non-empty outline shows a real glyph.
        const quint32 glyph = runs.first().glyphIndexes().value(0);
        EXPECT_NE(glyph, 0u) << symbol.toStdString() << " drawn as a missing glyph";
        EXPECT_FALSE(raw.pathForGlyph(glyph).isEmpty()) << symbol.toStdString();
    }
}
