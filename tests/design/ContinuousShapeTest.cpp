/*
 * Builds rounded rectangles, outlines and capsules with ContinuousShape and checks their geometry
 * against Qt's own. Each rounded rectangle must match its rectangle's bounds exactly and contain
 * the centre. A small step inward from every corner must stay outside it. Its corner must also
 * bend earlier than QPainterPath's circular arc of the same radius.
 */
#include "design/ContinuousShape.h"

#include <gtest/gtest.h>

TEST(ContinuousShape, RoundedRectStaysInsideItsBoundsAndCutsItsCorners) {
    struct Case {
        QRectF rect;
        qreal radius;
    };
    for (const Case& c : {Case{{0, 0, 200, 48}, 12}, Case{{10, 5, 28, 28}, 8},
                          Case{{0, 0, 32, 20}, 10}, Case{{0, 0, 40, 40}, 100}}) {
        const QPainterPath path = ContinuousShape::roundedRect(c.rect, c.radius);
        const QRectF bounds = path.boundingRect();
        EXPECT_NEAR(bounds.left(), c.rect.left(), 1e-9);
        EXPECT_NEAR(bounds.top(), c.rect.top(), 1e-9);
        EXPECT_NEAR(bounds.right(), c.rect.right(), 1e-9);
        EXPECT_NEAR(bounds.bottom(), c.rect.bottom(), 1e-9);
        EXPECT_TRUE(path.contains(c.rect.center()));
        for (const QPointF corner :
             {c.rect.topLeft(), c.rect.topRight(), c.rect.bottomLeft(), c.rect.bottomRight()}) {
            // Two percent of the way from the corner to the centre: for the 200 by 48 case that is
            // 2 right and 0.48 down from the top-left, a point a square corner would contain.
            const QPointF inward = (c.rect.center() - corner) * 0.02;
            EXPECT_FALSE(path.contains(corner + inward))
                << c.rect.width() << "x" << c.rect.height();
        }
    }
}

TEST(ContinuousShape, ContinuousCornerEasesOutFurtherThanACircularArc) {
    // Along the top edge the smooth corner starts bending before the arc of the same radius.
    const QRectF rect(0, 0, 100, 100);
    const QPainterPath smooth = ContinuousShape::roundedRect(rect, 20);
    QPainterPath arc;
    arc.addRoundedRect(rect, 20, 20);
    // At x 21, just past the radius of 20, the circular arc is already a straight edge, so a point
    // 0.05 below the top is inside it; the smooth corner is still curving there.
    const QPointF nearEdge(21, 0.05);
    EXPECT_TRUE(arc.contains(nearEdge));
    EXPECT_FALSE(smooth.contains(nearEdge));
}

TEST(ContinuousShape, OutlineIsInsetByHalfTheLineWidth) {
    const QRectF bounds = ContinuousShape::outline({0, 0, 24, 24}, 6, 1).boundingRect();
    // A line width of 1 moves each edge in by 0.5, so a 24 by 24 box gives a 23 by 23 path
    // starting at 0.5.
    EXPECT_EQ(bounds, QRectF(0.5, 0.5, 23, 23));
    EXPECT_EQ(ContinuousShape::capsule({0, 0, 22, 14}).boundingRect(), QRectF(0, 0, 22, 14));
}
