/*
 * Checks `popupPosition` with one screen whose available area starts below a 28-pixel top panel.
 * The popup hangs from the tray icon, or from the pointer when the icon rectangle is empty. It is
 * kept inside the screen's available rectangle.
 */
#include "popup/PopupPlacement.h"

#include <gtest/gtest.h>

TEST(PopupPlacement, HangsFromTheIconOrThePointerInsideTheScreen) {
    const QRect screen(0, 28, 1920, 1052); // a top panel 28 high
    const QSize popup(360, 500);
    struct Row {
        const char* what;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    };
    // The popup sits 4 pixels from its anchor. Row one centres on 1010, so x is 1010 - 180 = 830,
    // and y is 3 + 22 + 4 = 29. Over a bottom panel, y is 1055 - 4 - 500 = 551. A low pointer at
    // (100, 1000) gives x = -80, clamped to 0, and y = 1000 - 4 - 500 = 496.
    const std::vector<Row> table{
        {"icon in a top panel: below it, centred", QRect(1000, 3, 22, 22), {5, 5}, {830, 29}},
        {"icon at the right end: kept on screen", QRect(1890, 3, 22, 22), {}, {1560, 29}},
        {"icon in a bottom panel: above it", QRect(900, 1055, 22, 22), {}, {730, 551}},
        {"no icon geometry: at the pointer", QRect(), {400, 10}, {220, 28}},
        {"pointer low on the screen: above it", QRect(), {100, 1000}, {0, 496}},
    };
    for (const Row& row : table) {
        EXPECT_EQ(popupPosition(row.icon, row.pointer, popup, screen), row.expected) << row.what;
    }
    // A popup taller than the screen keeps its top on it.
    EXPECT_EQ(popupPosition(QRect(1000, 3, 22, 22), {}, QSize(360, 2000), screen), QPoint(830, 28));
}
