/*
 * Checks the text widgets Eyebrow, DisplayTitle and BodyText. The eyebrow upper-cases its text
 * regardless of locale and colours only its flag. The display title picks the first font size from
 * a fixed list that fits its width and keeps the smallest whole when none fits. Body text adds a
 * gap between lines. A final test nests a title and a paragraph in layouts and waits, across
 * resizes, until each has the height heightForWidth asks for its width.
 */
#include "Rendering.h"
#include "design/BodyText.h"
#include "design/DisplayTitle.h"
#include "design/Eyebrow.h"
#include "design/Geist.h"
#include "design/Palette.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(Eyebrow, UpperCasesWithoutTheLocale) {
    const QLocale previous;
    // Turkish upper-cases i to a dotted capital, so locale-aware casing of Settings would not give
    // SETTINGS; the eyebrow is built under it and the default is restored before the checks.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const Eyebrow eyebrow(QStringLiteral("Settings"), QStringLiteral("live"), Palette::green());
    QLocale::setDefault(previous);
    EXPECT_EQ(eyebrow.displayText(), QStringLiteral("SETTINGS"));
    EXPECT_EQ(eyebrow.displayFlag(), QStringLiteral("LIVE"));
}

TEST(Eyebrow, OnlyTheFlagTakesTheFlagColour) {
    const QColor base = Palette::background();
    Eyebrow plain(QStringLiteral("Model"));
    Eyebrow flagged(QStringLiteral("Model"), QStringLiteral("Ready"), Palette::green());
    EXPECT_GT(flagged.sizeHint().width(), plain.sizeHint().width());
    const QImage image = renderOver(flagged, base);
    // The plain eyebrow's hint width marks where the heading ends in the flagged one, so columns
    // before it hold the heading and those after it hold the flag.
    const int headingEnd = plain.sizeHint().width();
    const auto greenish = [&](int fromX, int toX) {
        for (int x = fromX; x < toX; ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // A pixel counts as greenish when its green channel is over twice its red and
                // above 60.
                if (pixel.green() > 2 * pixel.red() && pixel.green() > 60) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_FALSE(greenish(0, headingEnd));
    EXPECT_TRUE(greenish(headingEnd, image.width()));
}

// The first candidate whose width fits is shown; at one pixel less the next one is.
TEST(DisplayTitle, PicksTheFirstCandidateSizeThatFits) {
    const DisplayTitle title(QStringLiteral("Dictate anywhere."),
                             QStringLiteral("Right where you type."), 40);
    // The candidates are 1, 0.85, 0.72 and 0.6 times the base size of 40.
    const std::array expected{40.0, 34.0, 28.8, 24.0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Exactly the natural width of a size, or more, selects that size, and half a pixel less
        // falls to the next candidate, except the last, which stays.
        const qreal threshold = title.naturalWidth(expected[i]);
        EXPECT_DOUBLE_EQ(title.fontSizeForWidth(threshold), expected[i]);
        EXPECT_DOUBLE_EQ(title.fontSizeForWidth(std::ceil(threshold) + 1), expected[i]);
        const qreal below = i + 1 < expected.size() ? expected[i + 1] : expected.back();
        EXPECT_DOUBLE_EQ(title.fontSizeForWidth(threshold - 0.5), below) << expected[i];
    }
    // Even 10 pixels gets the smallest size.
    EXPECT_DOUBLE_EQ(title.fontSizeForWidth(10), 24.0);
    // A narrower width picks a smaller font, so the title is less tall.
    EXPECT_LT(title.heightForWidth(100), title.heightForWidth(1000));
}

// Where even the smallest size does not fit, the title keeps that size whole: the layout cannot
// make it narrower than its letters reach, and every letter is drawn to its end.
TEST(DisplayTitle, SmallestSizeIsNeverCutInANarrowLayout) {
    const QString line1 = QStringLiteral("Dictate anywhere.");
    const QString line2 = QStringLiteral("Right where you type.");
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* title = new DisplayTitle(line1, line2, 40);
    column->addWidget(title);
    page.resize(120, 200);
    column->activate();
    EXPECT_DOUBLE_EQ(title->fontSizeForWidth(title->width()), 24.0);
    // The smallest title font is rebuilt here, light at 24 with letter spacing -0.72 (-0.03 times
    // 24), to measure how far its ink reaches.
    const QFontMetricsF metrics(Geist::font(Geist::Face::light, 24, -0.03 * 24));
    const qreal inkRight = std::max(metrics.tightBoundingRect(line1).right(),
                                    metrics.tightBoundingRect(line2).right());
    // The 120 wide page offers less, yet the title must be at least as wide as its ink.
    EXPECT_GE(title->width(), inkRight);

    const QImage image = renderOver(*title, Palette::background());
    const int background = Palette::background().lightness();
    int inkEnd = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Tracks the rightmost column holding any pixel more than 20 lightness units brighter
            // than the background.
            if (image.pixelColor(x, y).lightness() > background + 20) {
                inkEnd = x;
            }
        }
    }
    EXPECT_GE(inkEnd, static_cast<int>(inkRight) - 1) << "the last letters are missing";
}

// A page may leave the second line out; no blank line then remains below the first.
TEST(DisplayTitle, WithoutASecondLineIsOneLineHigh) {
    const QString line = QStringLiteral("Not enough space.");
    const DisplayTitle alone(line, QString(), 48);
    const DisplayTitle twice(line, line, 48);
    for (const int width : {1000, 360, 200}) {
        // At each width a single line is within a pixel of half the height of two lines.
        EXPECT_NEAR(alone.heightForWidth(width), twice.heightForWidth(width) / 2.0, 1) << width;
    }
}

TEST(BodyText, SpacesLinesBeyondTheFontsLineHeight) {
    const QString text = QStringLiteral("word ").repeated(40);
    BodyText body(text, 15);
    // The gap is 0.3 of the 15 pixel size.
    EXPECT_DOUBLE_EQ(body.lineGap(), 4.5);
    const int oneLine = BodyText(QStringLiteral("word"), 15).heightForWidth(400);
    const int wrapped = body.heightForWidth(200);
    const int lines =
        static_cast<int>(std::round((wrapped + body.lineGap()) / (oneLine + body.lineGap())));
    EXPECT_GT(lines, 2);
    // Up to one pixel of difference per line allows for rounding in each line's height.
    EXPECT_NEAR(wrapped, lines * oneLine + (lines - 1) * body.lineGap(), lines);
}

// Inside nested layouts the title and the paragraph get the height their current width needs,
// also after the window is resized.
TEST(TextStyles, NestedLayoutsGiveTheHeightTheWidthNeeds) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    auto* title = new DisplayTitle(QStringLiteral("Dictate anywhere."),
                                   QStringLiteral("Right where you type."), 40);
    auto* body = new BodyText(QStringLiteral("Speak and it is written. ").repeated(12), 15);
    innerColumn->addWidget(title);
    innerColumn->addWidget(body);
    column->addWidget(inner);
    column->addStretch();
    page.show();
    // Narrow, then wide, then narrow again, so the heights must follow both growing and shrinking.
    for (const int width : {260, 900, 330}) {
        page.resize(width, 900);
        // The window system resizes the window in its own time; the layout follows.
        const auto settled = [&] {
            // The margins count twice, on both sides, for both the outer and the inner column.
            const int margins =
                2 * (column->contentsMargins().left() + innerColumn->contentsMargins().left());
            return title->width() == width - margins &&
                   title->height() == title->heightForWidth(title->width()) &&
                   body->height() == body->heightForWidth(body->width());
        };
        EXPECT_TRUE(QTest::qWaitFor(settled, 5000)) << width;
    }
}
