/*
 * Checks the three button widgets by rendering them and sampling pixels against Palette colours,
 * and by sending real mouse and hover events. PrimaryButton is checked for its fill and label in
 * each enabled and pressed state, its size hints, its shadow effect, its keycap, its fill policy,
 * and for taking clicks only inside its rounded shape. SecondaryButton is checked for its inner
 * outline and its pressed tint, and TextButton for its label colours under hover, press and the
 * destructive style.
 */
#include "Rendering.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SecondaryButton.h"
#include "design/TextButton.h"

#include <QGraphicsEffect>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// White at the given opacity, for fills that the expected values give as translucent white over a
// base.
QColor white(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// A point in the leading margin, clear of the label and of the rounded corners.
QPoint marginPoint(const QWidget& button) {
    // Six pixels in from the left at half height, so (6, 24) on a button 48 high, which misses
    // both the corner curve and the label.
    return {6, button.height() / 2};
}

} // namespace

TEST(PrimaryButton, FillFollowsEnabledAndPressedStates) {
    const QColor base = Palette::background();
    struct Case {
        bool enabled;
        bool pressed;
        QColor fill;
        QColor label;
    };
    // A disabled button has the same faint fill and tertiary label whether or not it is down, so
    // pressing it changes nothing.
    for (const Case& c : {Case{true, false, Palette::text(), Palette::background()},
                          Case{true, true, white(0.84), Palette::background()},
                          Case{false, false, white(0.08), Palette::textTertiary()},
                          Case{false, true, white(0.08), Palette::textTertiary()}}) {
        PrimaryButton button(QStringLiteral("Continue"), {.size = ButtonSize::large});
        button.setEnabled(c.enabled);
        button.setDown(c.pressed);
        const QImage image = renderInParent(button, base);
        // The expected fill may be translucent, so it is composited over base with over before the
        // comparison.
        const QColor fill = over(c.fill, base);
        EXPECT_TRUE(near(image.pixelColor(marginPoint(button)), fill))
            << c.enabled << c.pressed << " fill "
            << describe(image.pixelColor(marginPoint(button)));

        // The label is the colour that differs most from the fill.
        int best = -1;
        QColor darkest;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // Only the red distance from the fill is measured, and the pixel farthest from the
                // fill in red is taken as the label's ink.
                const int distance = std::abs(pixel.red() - fill.red());
                if (distance > best) {
                    best = distance;
                    darkest = pixel;
                }
            }
        }
        // The label colour is compared after compositing over the fill, with a tolerance of 24.
        EXPECT_TRUE(near(darkest, over(c.label, fill), 24)) << describe(darkest);
    }
}

TEST(PrimaryButton, KeycapAndMinimumWidthLayOutTheButton) {
    PrimaryButton plain(QStringLiteral("Retry"), {.size = ButtonSize::small});
    const QSize small = plain.sizeHint();
    EXPECT_EQ(small.height(), 28);
    EXPECT_GT(small.width(), 24);
    EXPECT_EQ(plain.graphicsEffect(), nullptr); // only large buttons cast a shadow

    PrimaryButton hinted(
        QStringLiteral("Go"),
        {.size = ButtonSize::large, .keycap = QStringLiteral("↵"), .minWidth = 200});
    // minWidth 200 overrides the short label's natural width, and a large button is 48 high.
    EXPECT_EQ(hinted.sizeHint(), QSize(200, 48));
    ASSERT_NE(hinted.graphicsEffect(), nullptr);
    // Only large buttons get the shadow effect, and it is switched off while the button is
    // disabled.
    EXPECT_TRUE(hinted.graphicsEffect()->isEnabled());
    hinted.setEnabled(false);
    EXPECT_FALSE(hinted.graphicsEffect()->isEnabled());

    // The keycap box's outline sits 8 from the trailing edge: its right stroke is at x = 191.
    hinted.setEnabled(true);
    hinted.resize(hinted.sizeHint());
    const QImage image = renderInParent(hinted, Palette::background());
    // y = 24 is the middle row of the 48-high button and crosses the keycap box.
    const int y = 24;
    // The stroke at 191 must differ from the inside of the box at 194, which matches the enabled
    // fill colour.
    EXPECT_NE(image.pixelColor(191, y), image.pixelColor(194, y));
    EXPECT_TRUE(near(image.pixelColor(194, y), Palette::text()));
}

TEST(PrimaryButton, FillStretchesOnlyWhenAsked) {
    PrimaryButton fixed(QStringLiteral("Open"), {.size = ButtonSize::medium});
    PrimaryButton filling(QStringLiteral("Open"), {.size = ButtonSize::medium, .fill = true});
    // Only fill changes the horizontal policy; the height is fixed in both cases.
    EXPECT_EQ(fixed.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(filling.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(fixed.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

// Clicks count inside the rounded shape only, not in the cut-off corners.
TEST(PrimaryButton, ClicksLandOnTheRoundedShapeOnly) {
    QWidget window;
    auto* button =
        new PrimaryButton(QStringLiteral("Continue"), {.size = ButtonSize::large}, &window);
    button->resize(200, 48);
    window.resize(220, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // (1, 1) and (198, 46) lie in the cut-off corners of the 200 by 48 button, so neither click
    // registers.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(198, 46));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(100, 24));
    // (4, 24) is near the left edge but at mid-height, inside the rounded end, so it counts along
    // with the click at the centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 24));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(SecondaryButton, TransparentInsideItsOutlineExceptWhilePressed) {
    const QColor base = Palette::surface();
    SecondaryButton button(QStringLiteral("Open Settings"), ButtonSize::medium);
    // A medium secondary button is 36 high.
    EXPECT_EQ(button.sizeHint().height(), 36);
    QImage image = renderOver(button, base);
    EXPECT_TRUE(near(image.pixelColor(marginPoint(button)), base));
    // The outline lies inside the bounds: the top row carries it.
    const int middle = button.width() / 2;
    // The top and bottom rows carry the border colour over the base, so the stroke is drawn inside
    // the widget bounds.
    EXPECT_TRUE(near(image.pixelColor(middle, 0), over(Palette::border(), base)))
        << describe(image.pixelColor(middle, 0));
    EXPECT_TRUE(near(image.pixelColor(middle, button.height() - 1), over(Palette::border(), base)));

    button.setDown(true);
    image = renderOver(button, base);
    // While pressed, the inside takes white at 6 percent over the base.
    EXPECT_TRUE(near(image.pixelColor(marginPoint(button)), over(white(0.06), base)));
}

TEST(TextButton, LabelColourFollowsHoverPressAndDestructive) {
    TextButton quiet(QStringLiteral("Later"), {.destructive = false, .height = 28});
    TextButton danger(QStringLiteral("Delete"), {.destructive = true, .height = 36});
    EXPECT_EQ(quiet.sizeHint().height(), 28);
    EXPECT_EQ(danger.sizeHint().height(), 36);
    // At rest the quiet label uses the secondary text colour and the destructive label uses red.
    EXPECT_EQ(quiet.labelColor(), Palette::textSecondary());
    EXPECT_EQ(danger.labelColor(), Palette::red());

    QWidget window;
    quiet.setParent(&window);
    danger.setParent(&window);
    danger.move(0, 40);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (TextButton* button : {&quiet, &danger}) {
        // Enter events sent directly set the hover state: the quiet label brightens to the text
        // colour while the destructive one stays red.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(button, &enter);
    }
    EXPECT_TRUE(quiet.isHovering());
    EXPECT_EQ(quiet.labelColor(), Palette::text());
    EXPECT_EQ(danger.labelColor(), Palette::red());
    for (TextButton* button : {&quiet, &danger}) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
    }
    EXPECT_EQ(quiet.labelColor(), Palette::textSecondary());
    quiet.setDown(true);
    // Pressing brightens the quiet label the same way hovering does.
    EXPECT_EQ(quiet.labelColor(), Palette::text());
    // Both buttons live on the stack and window is destroyed before them, so they are unparented
    // first to keep window's destructor from deleting them.
    quiet.setParent(nullptr);
    danger.setParent(nullptr);
}
