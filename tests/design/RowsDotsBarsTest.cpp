/*
 * Checks small display widgets by rendering them offscreen and sampling pixels, or by reading
 * their geometry after layout. ThinProgress clamps its fraction, Hairline stays one pixel high,
 * and StatusDot pulses only when shown and asked to. CapsuleGlyph draws a fixed 22 by 14 shape
 * hidden from screen readers. ListRow is tested with short, wrapped and tall content, and
 * longestGapInInk measures the blank rows between rendered text lines for the tall-row case.
 */
#include "Rendering.h"
#include "design/CapsuleGlyph.h"
#include "design/Hairline.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/StatusDot.h"
#include "design/ThinProgress.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <limits>

TEST(ThinProgress, FillsTheShareOfTheTrackWithinZeroToOne) {
    const QColor base = Palette::background();
    // The track uses the border colour, possibly translucent, so it is blended over the
    // background; the fill is compared as an opaque colour.
    const QColor track = over(Palette::border(), base);
    const QColor fill = Palette::green();
    struct Case {
        double fraction;
        bool leadingFilled;
        bool trailingFilled;
    };
    for (const Case& c :
         {Case{0, false, false}, Case{0.5, true, false}, Case{1.3, true, true},
          Case{-0.2, false, false}, Case{std::numeric_limits<double>::quiet_NaN(), true, true}}) {
        ThinProgress bar(c.fraction, fill);
        bar.resize(200, 2);
        EXPECT_EQ(bar.height(), 2);
        const QImage image = renderOver(bar, base);
        // On a 200 wide bar, columns 2 and 98 lie in the first half and 102 and 197 in the second,
        // so 0.5 fills only the first pair; row 1 is the bar's lower pixel row.
        for (const auto& [x, filled] :
             {std::pair{2, c.leadingFilled}, std::pair{98, c.leadingFilled},
              std::pair{102, c.trailingFilled}, std::pair{197, c.trailingFilled}}) {
            EXPECT_TRUE(near(image.pixelColor(x, 1), filled ? fill : track))
                << c.fraction << " at " << x << ": " << describe(image.pixelColor(x, 1));
        }
        EXPECT_FALSE(std::isnan(ThinProgress::filledFraction(c.fraction)));
    }
}

TEST(Hairline, IsOnePixelOfTheHairlineColourAcrossTheOfferedWidth) {
    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    // With 20 pixels of margin on each side of a 200 wide container, the line gets 160 of width,
    // while its height must stay exactly 1.
    layout->setContentsMargins(20, 0, 20, 0);
    auto* line = new Hairline;
    layout->addWidget(line);
    container.resize(200, 10);
    // activate lays the children out at once, so geometry can be read without showing the
    // container.
    layout->activate();
    EXPECT_EQ(line->geometry(), QRect(20, line->y(), 160, 1));
    const QImage image = renderOver(*line, Palette::background());
    EXPECT_TRUE(near(image.pixelColor(80, 0), over(Palette::hairline(), Palette::background())));
}

TEST(ListRow, KeepsItsMinimumHeightAndDropsAbsentColumns) {
    QWidget accessory;
    accessory.setFixedSize(40, 20);
    // No number and no detail: only the title and the accessory remain, in a row asked for a
    // minimum height of 52.
    ListRow row(std::nullopt, QStringLiteral("Launch at login"), std::nullopt, 52, {&accessory});
    row.resize(400, row.sizeHint().height());
    row.show();
    // Lets the layout requests posted by show run before geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(row.height(), 52);
    EXPECT_EQ(row.titleLabel()->mapTo(&row, QPoint()).x(), 0);
    EXPECT_EQ(row.detailLabel(), nullptr);
    // The accessory's right edge meets the row's right edge at 400.
    EXPECT_EQ(accessory.mapTo(&row, QPoint()).x() + accessory.width(), 400);
    const int accessoryMiddle = accessory.mapTo(&row, QPoint()).y() + 10;
    // The top pixel is the row's hairline, so the remaining 51 rows centre at 1 + 25 = 26; the
    // accessory is 20 high, so its middle is its top plus 10.
    EXPECT_NEAR(accessoryMiddle, 1 + 51 / 2, 1);
    row.hide();

    ListRow numbered(QStringLiteral("01"), QStringLiteral("Model"), QStringLiteral("Detail"), 52);
    numbered.resize(400, numbered.sizeHint().height());
    numbered.show();
    QCoreApplication::processEvents();
    // The number column takes 32 and a gap of 16 follows, so the title starts at 48.
    EXPECT_EQ(numbered.titleLabel()->mapTo(&numbered, QPoint()).x(), 32 + 16);
    ASSERT_NE(numbered.detailLabel(), nullptr);
    EXPECT_GT(numbered.detailLabel()->y(), numbered.titleLabel()->y());
    // The accessory lives on the stack; detaching it keeps the row's destruction from deleting it
    // as a child.
    accessory.setParent(nullptr);
}

// Inside the ink of image below row top (the text, brighter than the background), the longest
// run of rows without any; -1 when there is no ink.
int longestGapInInk(const QImage& image, int top) {
    const int background = Palette::background().lightness();
    int longest = -1;
    int lastInk = -1;
    for (int y = top; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) {
            // A row counts as ink when any pixel in it is more than 40 lightness units brighter
            // than the background; scanning a row stops at its first ink pixel.
            ink = image.pixelColor(x, y).lightness() > background + 40;
        }
        if (ink) {
            // The first ink row records a gap of 0; each later one measures the blank rows since
            // the previous ink row, so ink at rows 10 and 15 gives 15 - 10 - 1 = 4.
            longest = std::max(longest, lastInk < 0 ? 0 : y - lastInk - 1);
            lastInk = y;
        }
    }
    return longest;
}

// In a row taller than its texts, title and detail stay together, centred in the content block.
TEST(ListRow, TitleAndDetailStayOneCentredBlockInATallRow) {
    QWidget accessory;
    // A 90 high accessory in a 140 high row leaves spare height, which the two text lines must not
    // spread apart to fill.
    accessory.setFixedSize(40, 90);
    ListRow row(std::nullopt, QStringLiteral("Large v3 Turbo"), QStringLiteral("1.6 GB, fastest"),
                140, {&accessory});
    row.resize(400, row.sizeHint().height());
    row.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(row.height(), 140);
    QLabel* title = row.titleLabel();
    QLabel* detail = row.detailLabel();
    // Each label gets exactly the height heightForWidth asks for at its width, so neither is
    // stretched.
    EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
    EXPECT_EQ(detail->height(), detail->heightForWidth(detail->width()));
    // The detail starts on the pixel right after the title ends.
    EXPECT_EQ(title->y() + title->height(), detail->y());
    const int blockMiddle =
        (title->mapTo(&row, QPoint()).y() + detail->mapTo(&row, QPoint(0, detail->height())).y()) /
        2;
    // The middle of the block from the title's top to the detail's bottom must sit at 1 + 139/2 =
    // 70, the centre below the hairline.
    EXPECT_NEAR(blockMiddle, 1 + 139 / 2, 1);

    // Below the hairline, the two lines' ink is separated by little more than a line's spacing.
    const int gap = longestGapInInk(renderOver(row, Palette::background()), 2);
    EXPECT_GE(gap, 0);
    // Zero or more means ink was found; under half the title's height means less than a line's
    // worth of blank rows lies between the two texts.
    EXPECT_LT(gap, title->height() / 2);
    accessory.setParent(nullptr);
}

TEST(ListRow, ALongTitleWrapsAndTheRowGrows) {
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* accessory = new QWidget;
    accessory->setFixedSize(40, 20);
    // Repeated four times, the title cannot fit in a 300 wide row beside the accessory and must
    // wrap to three or more lines.
    auto* row =
        new ListRow(std::nullopt, QStringLiteral("A title far too long for one line ").repeated(4),
                    std::nullopt, 52, {accessory});
    layout->addWidget(row);
    layout->addStretch();
    list.resize(300, 600);
    list.show();
    const int lineHeight = QFontMetrics(row->titleLabel()->font()).height();
    // The wrapped height is known only after the layout has run with the final width, so the test
    // polls.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return row->titleLabel()->height() >= 3 * lineHeight; }, 5000));
    EXPECT_GT(row->height(), 52);
    EXPECT_EQ(accessory->width(), 40);
    const int titleEnd = row->titleLabel()->mapTo(row, QPoint(row->titleLabel()->width(), 0)).x();
    // At least 32 pixels separate the title's right end from the accessory.
    EXPECT_GE(accessory->mapTo(row, QPoint()).x() - titleEnd, 32);
    // In the grown row the accessory stays centred in the height below the hairline.
    EXPECT_NEAR(accessory->mapTo(row, QPoint()).y() + 10, 1 + (row->height() - 1) / 2, 1);
}

// Whatever wraps, the row is tall enough for its texts and its accessory together: neither is
// cut nor runs into the next row.
TEST(ListRow, MakesRoomForBothAWrappedTitleAndATallAccessory) {
    const QString shortTitle = QStringLiteral("Hold to talk");
    const QString longTitle = QStringLiteral("A title far too long for one line ").repeated(3);
    struct Case {
        QString title;
        std::optional<QString> detail;
        int accessoryHeight;
    };
    // A tall accessory with a short title, then with a wrapped title, then with a detail added,
    // and finally a wrapped title with a short accessory, so either side can set the row's height.
    const Case cases[] = {
        {shortTitle, std::nullopt, 70},
        {longTitle, std::nullopt, 70},
        {longTitle, QStringLiteral("For a quick phrase, release to type"), 70},
        {longTitle, std::nullopt, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.size() + c.accessoryHeight);
        QWidget list;
        auto* layout = new QVBoxLayout(&list);
        layout->setContentsMargins(0, 0, 0, 0);
        // Zero spacing makes the next widget start exactly at the row's bottom, so a row too short
        // for its content shows up as a mismatch.
        layout->setSpacing(0);
        auto* accessory = new QWidget;
        accessory->setFixedSize(120, c.accessoryHeight);
        auto* row = new ListRow(std::nullopt, c.title, c.detail, 52, {accessory});
        auto* next = new QWidget;
        next->setFixedHeight(10);
        layout->addWidget(row);
        layout->addWidget(next);
        layout->addStretch();
        list.resize(360, 600);
        list.show();
        QLabel* const title = row->titleLabel();
        // Measurements wait until the title's height matches what its width needs.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return title->height() == title->heightForWidth(title->width()); }, 5000))
            << title->height() << " for " << title->heightForWidth(title->width());
        const QRect accessoryFrame(accessory->mapTo(row, QPoint()), accessory->size());
        // The texts end at the detail's bottom when there is a detail, otherwise at the title's.
        const int textsBottom =
            (c.detail ? row->detailLabel() : title)->mapTo(row, QPoint(0, 0)).y() +
            (c.detail ? row->detailLabel() : title)->height();
        // Below the hairline, 12 of padding around the taller of the two.
        EXPECT_GE(accessoryFrame.top(), 1 + 12);
        EXPECT_LE(accessoryFrame.bottom() + 1, row->height() - 12);
        EXPECT_GE(title->mapTo(row, QPoint()).y(), 1 + 12);
        EXPECT_LE(textsBottom, row->height() - 12);
        // The next widget starts right where the row ends, so nothing of the row overlaps it.
        EXPECT_EQ(next->y(), row->y() + row->height());
    }
}

TEST(StatusDot, PulsesOnlyWhenAskedAndOnceShown) {
    // The last argument gives a 10 by 10 dot.
    StatusDot steady(Palette::green(), false, 10);
    StatusDot pulsing(Palette::red(), true, 10);
    EXPECT_EQ(steady.size(), QSize(10, 10));
    EXPECT_FALSE(pulsing.isDim()); // not on screen yet
    steady.show();
    pulsing.show();
    EXPECT_FALSE(steady.isDim());
    // Showing starts the pulse, which begins dim; the steady dot is never dim.
    EXPECT_TRUE(pulsing.isDim());
    EXPECT_DOUBLE_EQ(steady.opacity(), 1.0);
    // The pulse animates the opacity, so the test polls until it falls below 0.9.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulsing.opacity() < 0.9; }, 5000));
    const QImage image = renderOver(steady, Palette::background());
    // The steady dot's centre pixel is the plain green at full opacity.
    EXPECT_TRUE(near(image.pixelColor(5, 5), Palette::green()));
}

TEST(CapsuleGlyph, DrawsItsBarsAndOutlineInsideTwentyTwoByFourteen) {
    const QColor base = Palette::background();
    CapsuleGlyph glyph(Palette::text());
    EXPECT_EQ(glyph.size(), QSize(22, 14));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&glyph);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible); // screen readers skip it
    const QImage image = renderOver(glyph, base);
    // A pixel counts as lit when its red channel is above 120, which the text-coloured strokes
    // reach and the background does not.
    const auto lit = [&](int x, int y) { return image.pixelColor(x, y).red() > 120; };
    EXPECT_TRUE(lit(11, 0));  // outline top, inside the bounds
    EXPECT_TRUE(lit(11, 13)); // outline bottom
    EXPECT_TRUE(lit(11, 5));  // the tall middle bar
    EXPECT_FALSE(lit(11, 3)); // between the outline and the bar
    EXPECT_FALSE(lit(0, 0));  // the rounded ends leave the corners empty
}
