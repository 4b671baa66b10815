// The picture of the application's row in the desktop's accessibility list, rendered offscreen:
// a box filled with the surface colour inside a one-pixel hairline, in every trust state.
#include "onboarding/AccessibilitySettingsMock.h"

#include "design/Palette.h"
#include "design/Rendering.h"

#include <gtest/gtest.h>

namespace {

constexpr int rowHeight = 48;
constexpr int panelWidth = 448;

} // namespace

TEST(AccessibilitySettingsMock, TheBoxIsSurfaceInsideAHairline) {
    const QColor hairlineOnSurface = over(Palette::hairline(), Palette::surface());
    for (const AccessibilityState state :
         {AccessibilityState::missing, AccessibilityState::granted, AccessibilityState::stale}) {
        SCOPED_TRACE(static_cast<int>(state));
        AccessibilitySettingsMock mock(state);
        mock.resize(panelWidth, mock.sizeHint().height());
        const QImage image = renderOver(mock, Palette::background());
        // Midway along, where neither the name nor the switch reaches.
        const int x = panelWidth / 2;
        EXPECT_TRUE(near(image.pixelColor(x, 0), hairlineOnSurface))
            << describe(image.pixelColor(x, 0));
        EXPECT_TRUE(near(image.pixelColor(x, rowHeight - 1), hairlineOnSurface))
            << describe(image.pixelColor(x, rowHeight - 1));
        for (const int y : {1, 4, rowHeight / 2, rowHeight - 2}) {
            EXPECT_TRUE(near(image.pixelColor(x, y), Palette::surface()))
                << y << ": " << describe(image.pixelColor(x, y));
        }
        EXPECT_TRUE(near(image.pixelColor(4, rowHeight / 2), Palette::surface()));
        EXPECT_TRUE(near(image.pixelColor(0, rowHeight / 2), hairlineOnSurface))
            << describe(image.pixelColor(0, rowHeight / 2));
        // The rounded corner leaves the window's background; below the box is padding.
        EXPECT_TRUE(near(image.pixelColor(0, 0), Palette::background()));
        EXPECT_TRUE(near(image.pixelColor(x, rowHeight + 4), Palette::background()));
    }
}
