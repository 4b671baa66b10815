/*
 * Renders Keycap, KeycapRow and MonoToggle offscreen with the Rendering.h helpers and checks their
 * sizes, geometry, pixel colours and behaviour. A keycap is 24 high, square for a symbol, and
 * drawn as a border-coloured ring with no fill. A row places one keycap per label, 4 pixels apart.
 * The toggle swaps knob end and colours with its checked state, flips on a click anywhere in its
 * row, and reports On or Off through Qt accessibility.
 */
#include "Rendering.h"
#include "design/Keycap.h"
#include "design/KeycapRow.h"
#include "design/MonoToggle.h"
#include "design/Palette.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(Keycap, SymbolIsASquareAndWordsWidenIt) {
    EXPECT_EQ(Keycap(QStringLiteral("⌘")).sizeHint(), QSize(24, 24));
    const QSize space = Keycap(QStringLiteral("Space")).sizeHint();
    EXPECT_EQ(space.height(), 24);
    EXPECT_GT(space.width(), 24);
}

// The outline is drawn inside the key's bounds; nothing spills around it and it has no fill.
TEST(Keycap, OutlineLiesInsideTheBoundsWithoutFill) {
    const QColor base = Palette::background();
    QWidget frame;
    frame.resize(40, 40);
    // The frame owns the key and deletes it; placing it at (8, 8) leaves a band of plain
    // background around it to sample.
    auto* key = new Keycap(QStringLiteral("Space"), &frame);
    key->resize(key->sizeHint());
    key->move(8, 8);
    const QImage image = renderOver(frame, base);
    // The border colour may be translucent, so the expected outline pixel is its blend over the
    // background.
    const QColor outline = over(Palette::border(), base);
    const int middle = 8 + key->width() / 2;
    // Row 8 at the key's middle column is the outline's top edge and row 7 just above it must be
    // background; at row 20, column 8 is the left edge, column 7 lies outside it and column 11
    // inside it.
    EXPECT_TRUE(near(image.pixelColor(middle, 8), outline))
        << describe(image.pixelColor(middle, 8));
    EXPECT_TRUE(near(image.pixelColor(middle, 7), base));
    EXPECT_TRUE(near(image.pixelColor(8, 20), outline));
    EXPECT_TRUE(near(image.pixelColor(7, 20), base));
    EXPECT_TRUE(near(image.pixelColor(11, 20), base)); // inside, beside the text: no fill
}

TEST(KeycapRow, OneKeycapPerLabelFourApartAndNothingWhenEmpty) {
    // An empty label list makes no keycaps, so the row's hint is zero wide.
    KeycapRow empty({});
    EXPECT_EQ(empty.sizeHint().width(), 0);

    KeycapRow row({QStringLiteral("Ctrl"), QStringLiteral("⇧"), QStringLiteral("⌥"),
                   QStringLiteral("Space")});
    row.resize(row.sizeHint());
    row.show();
    const QList<Keycap*> keys = row.findChildren<Keycap*>();
    ASSERT_EQ(keys.size(), 4);
    for (int i = 0; i < keys.size(); ++i) {
        // Keys are compared in the order findChildren lists them, so the row must create them in
        // label order.
        EXPECT_EQ(keys[i]->label(), row.keys()[i]);
        if (i > 0) {
            // geometry().right() is the previous key's last pixel column, so x minus right minus 1
            // counts the empty columns between two keys, which must be 4.
            EXPECT_EQ(keys[i]->x() - keys[i - 1]->geometry().right() - 1, 4);
        }
    }
}

TEST(MonoToggle, KnobSitsAtLeadingEndWhenOffAndTrailingEndWhenOn) {
    const QColor base = Palette::surface();
    MonoToggle toggle;
    toggle.resize(toggle.sizeHint());
    // In the 32 by 20 hint the knob centre is at x 10 when off and x 22 when on; the track is
    // sampled at the opposite end, x 25 or x 7.
    EXPECT_EQ(toggle.size(), QSize(32, 20));
    struct Case {
        bool on;
        QPoint knob;
        QPoint track;
        QColor knobColour;
        QColor trackColour;
    };
    for (const Case& c : {Case{false, {10, 10}, {25, 10}, Qt::white, Palette::border()},
                          Case{true, {22, 10}, {7, 10}, Palette::background(), Palette::text()}}) {
        toggle.setChecked(c.on);
        // The position is read right after setChecked without waiting, so a direct state change
        // moves the knob at once, unlike the click below, which is polled for.
        EXPECT_EQ(toggle.knobPosition(), c.on ? 1.0 : 0.0);
        const QImage image = renderOver(toggle, base);
        EXPECT_TRUE(near(image.pixelColor(c.knob), over(c.knobColour, base)))
            << c.on << " knob " << describe(image.pixelColor(c.knob));
        EXPECT_TRUE(near(image.pixelColor(c.track), over(c.trackColour, base)))
            << c.on << " track " << describe(image.pixelColor(c.track));
    }
}

TEST(MonoToggle, AClickAnywhereInTheRowFlipsItOnce) {
    QWidget window;
    auto* toggle = new MonoToggle(QStringLiteral("Play sounds"), &window);
    toggle->resize(300, toggle->sizeHint().height());
    window.resize(320, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The spy is attached after the window is exposed, so it records only the three clicks.
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    const int y = toggle->height() / 2;
    // Clicks near the left edge, in the middle and near the right end of a 300 wide row; each
    // flips the state, so three clicks end checked.
    for (const QPoint at : {QPoint(5, y), QPoint(150, y), QPoint(290, y)}) {
        QTest::mouseClick(toggle, Qt::LeftButton, {}, at);
    }
    ASSERT_EQ(toggled.count(), 3);
    EXPECT_EQ(toggled[0][0].toBool(), true);
    EXPECT_EQ(toggled[1][0].toBool(), false);
    EXPECT_TRUE(toggle->isChecked());
    // After a click the knob reaches position 1 only after a while, so the test polls for up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 1.0; }, 5000));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    // The accessible Value text follows the checked state, also after a plain setChecked call.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("On"));
    toggle->setChecked(false);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Off"));
}
