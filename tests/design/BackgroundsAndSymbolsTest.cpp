/*
 * Pins down the design layer's drawing pieces: the palette colours, the deep background's glow,
 * the shared grain tile and its overlay widget, and the bundled SVG symbols. The tests render or
 * sample real pixels and compare them with Palette values, so a changed colour or asset shows up
 * as a failing pixel check.
 */
#include "Rendering.h"
#include "design/DeepBackground.h"
#include "design/Grain.h"
#include "design/Palette.h"
#include "design/SymbolIcon.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

TEST(Palette, HoldsTheTenInterfaceColours) {
    const auto rgba = [](int r, int g, int b, double a) {
        QColor color(r, g, b);
        color.setAlphaF(static_cast<float>(a));
        return color;
    };
    EXPECT_EQ(Palette::background(), rgba(11, 11, 13, 1));
    EXPECT_EQ(Palette::surface(), rgba(20, 20, 22, 1));
    EXPECT_EQ(Palette::text(), rgba(245, 245, 247, 1));
    EXPECT_EQ(Palette::textSecondary(), rgba(245, 245, 247, 0.62));
    EXPECT_EQ(Palette::textTertiary(), rgba(245, 245, 247, 0.38));
    EXPECT_EQ(Palette::hairline(), rgba(255, 255, 255, 0.09));
    EXPECT_EQ(Palette::border(), rgba(255, 255, 255, 0.16));
    EXPECT_EQ(Palette::red(), rgba(255, 59, 78, 1));
    EXPECT_EQ(Palette::green(), rgba(48, 209, 88, 1));
    EXPECT_EQ(Palette::amber(), rgba(255, 179, 64, 1));
}

TEST(DeepBackground, GlowsAtItsTopLightOverTheDeepestBackground) {
    // The light is placed as a fraction of the size: 0.25 of a width of 1600 is pixel 400 in the
    // top row, where the glow is sampled.
    DeepBackground background(QPointF(0.25, 0.0));
    background.resize(1600, 1000);
    // Rendering over magenta means any see-through area would pull the sampled pixels away from
    // the expected colours.
    const QImage image = renderOver(background, Qt::magenta);
    const QColor atLight = image.pixelColor(400, 0);
    const QColor farCorner = image.pixelColor(1599, 0);
    EXPECT_TRUE(near(farCorner, Palette::background(), 1)) << describe(farCorner);
    // At the light the pixel must match white at alpha 19 of 255 composited over the background,
    // within 2.
    EXPECT_TRUE(near(atLight, over(QColor(255, 255, 255, 19), Palette::background()), 2))
        << describe(atLight);
    // The fainter glow rises from below the bottom edge, centred.
    EXPECT_GT(image.pixelColor(800, 999).red(), image.pixelColor(0, 999).red());
}

TEST(Grain, SharesOneOpaqueNoiseTileAndLetsClicksThrough) {
    const QImage& tile = Grain::noiseImage();
    ASSERT_EQ(tile.size(), QSize(128, 128));
    // The same address on a second call shows the tile is built once and then shared.
    EXPECT_EQ(&tile, &Grain::noiseImage());
    QSet<int> greys;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            const QRgb pixel = tile.pixel(x, y);
            ASSERT_EQ(qAlpha(pixel), 255);
            // Each pixel must be fully opaque with equal red and blue. More than 200 distinct
            // levels rule out a flat or coarse tile.
            ASSERT_EQ(qRed(pixel), qBlue(pixel));
            greys.insert(qRed(pixel));
        }
    }
    EXPECT_GT(greys.size(), 200);
    // A freshly made image must differ from the cached one, so generating a tile does not give the
    // same pixels every time.
    EXPECT_NE(Grain::makeNoiseImage(), tile);

    QWidget window;
    auto* surface = new QWidget(&window);
    surface->resize(300, 200);
    // The grain must follow its parent's rect across a resize and ignore the mouse, so it can
    // cover the surface without taking clicks.
    const Grain grain(surface);
    window.show();
    EXPECT_EQ(grain.geometry(), surface->rect());
    surface->resize(500, 260);
    EXPECT_EQ(grain.geometry(), surface->rect());
    EXPECT_TRUE(grain.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SymbolIcon, EveryBundledIconDrawsInTheAskedColour) {
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList({"*.svg"});
    ASSERT_TRUE(files.contains(QStringLiteral("chevron.down.svg")));
    ASSERT_TRUE(files.contains(QStringLiteral("checkmark.svg")));
    for (const QString& file : files) {
        // chopped(4) drops the .svg extension, so chevron.down.svg gives the symbol chevron.down.
        const QString symbol = file.chopped(4);
        EXPECT_TRUE(SymbolIcon::exists(symbol));
        const QImage image = SymbolIcon::pixmap(symbol, 24, Palette::amber()).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are checked, because edge pixels blend with
                // transparency; more than five of them rules out an empty drawing.
                if (pixel.alpha() == 255) {
                    ++inked;
                    ASSERT_EQ(pixel.rgb(), Palette::amber().rgb()) << symbol.toStdString();
                }
            }
        }
        EXPECT_GT(inked, 5) << symbol.toStdString();
    }
    QImage canvas(10, 10, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    EXPECT_FALSE(SymbolIcon::exists(QStringLiteral("no.such.symbol")));
    // Painting an unknown symbol must return false.
    EXPECT_FALSE(SymbolIcon::paint(painter, QRectF(0, 0, 10, 10), QStringLiteral("no.such.symbol"),
                                   Qt::white));
}
