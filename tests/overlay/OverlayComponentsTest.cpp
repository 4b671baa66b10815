// The level bars, the elapsed time and the shimmer, against a clock the test sets.
#include "ManualClock.h"
#include "design/Easing.h"
#include "overlay/ElapsedText.h"
#include "overlay/LevelBars.h"
#include "overlay/ReferenceDate.h"
#include "overlay/Shimmer.h"
#include "overlay/Spring.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {

// Calls a function each time the widget paints.
class PaintSpy : public QObject {
public:
    // Installs itself as an event filter on the widget, so the callback runs just before each
    // paint event reaches that widget.
    PaintSpy(QWidget& widget, std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_onPaint();
        }
        // Returning false lets the paint event go on to the widget, so the spy only watches and
        // the bars still draw.
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

// The height factor the tests expect: it swings between 0.5 and 1.0 with time, and the index
// shifts it. For example, t = 0 and index 4 give sin(6.8) * 0.25 + 0.75, about 0.87.
double wobble(double t, int index) {
    return std::sin(t * 9 + index * 1.7) * 0.25 + 0.75;
}

// A level of 1 at weight 1 gives wobble * 15 + 3, which lies between 10.5 and 18. A level of 7 at
// its lowest wobble still gives 7 * 15 * 0.5 + 3 = 55.5, so it is capped at 18. Weight 0.3 gives
// 4.5 * wobble + 3, between 5.25 and 7.5; the 1e-9 allows for rounding. Zero, NaN, infinite and
// negative levels all give the floor of 3.
TEST(LevelBars, HeightsStayBetween3And18AndFollowLevelTimesWeight) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double t = 0; t < 2; t += 0.05) {
        EXPECT_DOUBLE_EQ(LevelBars::barHeight(0, 1.0, 4, t), 3);
        EXPECT_DOUBLE_EQ(LevelBars::barHeight(nan, 1.0, 4, t), 3);
        EXPECT_DOUBLE_EQ(LevelBars::barHeight(inf, 1.0, 4, t), 3);
        EXPECT_DOUBLE_EQ(LevelBars::barHeight(-2, 1.0, 4, t), 3);
        EXPECT_DOUBLE_EQ(LevelBars::barHeight(7, 1.0, 4, t), 18);
        const double loud = LevelBars::barHeight(1, 1.0, 4, t);
        EXPECT_GE(loud, 10.5);
        EXPECT_LE(loud, 18);
        EXPECT_DOUBLE_EQ(loud, std::min(wobble(t, 4) * 15 + 3, 18.0));
        const double quiet = LevelBars::barHeight(1, 0.3, 9, t);
        EXPECT_GE(quiet, 5.25 - 1e-9);
        EXPECT_LE(quiet, 7.5 + 1e-9);
    }
}

TEST(LevelBars, RowIs57By20ForTenBarsAnd0By20ForNone) {
    EXPECT_EQ(LevelBars().size(), QSize(57, 20));
    EXPECT_EQ(LevelBars(std::vector<double>{}).size(), QSize(0, 20));
}

TEST(LevelBars, NewLevelIsReachedOver80MillisecondsEasingOut) {
    ManualClock clock;
    LevelBars bars({1.0}, nullptr, clock);
    bars.setLevel(1);
    const auto heightAt = [&] { return bars.currentHeights().front(); };
    // The target height wobbles with time, so the expected targets below are computed at t0 plus
    // the time that has passed.
    const double t0 = secondsSinceReferenceDate(clock.now());
    EXPECT_DOUBLE_EQ(heightAt(), 3);
    clock.advance(0.04);
    const double halfway = heightAt();
    const double target = LevelBars::barHeight(1, 1.0, 0, t0 + 0.04);
    // Ease-out: more than half of the way after half of the time.
    EXPECT_GT(halfway - 3, (target - 3) / 2);
    EXPECT_LT(halfway, target);
    clock.advance(0.05);
    // At 0.09 s the 0.08 s move is over, and the height follows the live target exactly.
    EXPECT_DOUBLE_EQ(heightAt(), LevelBars::barHeight(1, 1.0, 0, t0 + 0.09));
}

// The heights ease out, not the level: a level far past the loudest still takes the whole
// 0.08 s to raise a bar from 3 to 18, along the ease-out curve.
TEST(LevelBars, HeightsNotTheLevelEaseOut) {
    ManualClock clock;
    LevelBars bars({1.0}, nullptr, clock);
    bars.setLevel(4);
    // Each 0.02 s step is a quarter of the 0.08 s move. Level 4 gives at least 4 * 15 * 0.5 + 3 =
    // 33, which is capped at 18, so the target stays fixed at 18 and the progress 0.25, 0.5 and
    // 0.75 maps straight onto the curve.
    for (const double progress : {0.25, 0.5, 0.75}) {
        clock.advance(0.02);
        EXPECT_NEAR(bars.currentHeights().front(),
                    3 + 15 * Easing::easeOut().valueForProgress(progress), 1e-9)
            << progress;
    }
    clock.advance(0.02);
    EXPECT_DOUBLE_EQ(bars.currentHeights().front(), 18);
}

// While the bars move they are drawn at the display's frame rate, so the 0.08 s animation is
// seen as one, not as the one or two steps of the clock's 0.05 s ticks.
TEST(LevelBars, AMoveIsDrawnInFrames) {
    ManualClock clock;
    LevelBars bars({1.0}, nullptr, clock);
    bars.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bars));
    // A set counts each in-between height once, so repainting the same frame does not add to the
    // count.
    std::set<double> drawnBetween;
    PaintSpy spy(bars, [&] {
        const double height = bars.currentHeights().front();
        if (height > 3 && height < 18) {
            drawnBetween.insert(height);
        }
    });
    bars.setLevel(4);
    // Ten 0.01 s steps cover the whole 0.08 s move. processEvents lets the queued repaints run
    // between steps.
    for (int step = 0; step < 10; ++step) {
        clock.advance(0.01);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(drawnBetween.size(), 4u);
}

// Negative spans show 0:00. Seconds are cut, not rounded: 59900 ms gives 0:59. Minutes do not roll
// into hours: 3725000 ms is 62 min 5 s.
TEST(ElapsedText, FormatsWholeMinutesAndTwoDigitSeconds) {
    const QDateTime start = ManualClock().now();
    const struct {
        qint64 milliseconds;
        const char* text;
    } cases[] = {
        {-5000, "0:00"}, {0, "0:00"},        {59900, "0:59"},    {60000, "1:00"},
        {65000, "1:05"}, {3600000, "60:00"}, {3725000, "62:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElapsedText::format(start, start.addMSecs(c.milliseconds)), c.text);
    }
}

TEST(ElapsedText, RunningAdvancesOnWholeSecondsAndFrozenKeepsItsValue) {
    ManualClock clock;
    // The start lies 4.3 s in the past, so both texts begin at 0:04.
    const QDateTime start = clock.now().addMSecs(-4300);
    ElapsedText running(start, false, nullptr, clock);
    ElapsedText frozen(start, true, nullptr, clock);
    running.show();
    frozen.show();
    clock.advance(0.6); // 4.9 s
    EXPECT_EQ(running.text(), "0:04");
    clock.advance(0.1); // 5.0 s: a tick falls here
    EXPECT_EQ(running.text(), "0:05");
    // 125 s in all gives 2:05, while the frozen text keeps the value it had at construction.
    clock.advance(120);
    EXPECT_EQ(running.text(), "2:05");
    EXPECT_EQ(frozen.text(), "0:04");
}

// The phase covers 2.2 over 1.4 s. Halfway, at 0.7 s, it is -1 + 1.1 = 0.1. At 1.4 s it is back at
// -1.
TEST(Shimmer, SweepsFromMinusOneTo1point2Every1point4Seconds) {
    ManualClock clock;
    Shimmer shimmer(nullptr, clock);
    EXPECT_DOUBLE_EQ(shimmer.phase(), -1);
    shimmer.resize(100, 1);
    shimmer.show();
    EXPECT_DOUBLE_EQ(shimmer.phase(), -1);
    clock.advance(0.7);
    EXPECT_NEAR(shimmer.phase(), 0.1, 1e-9);
    clock.advance(0.7);
    EXPECT_NEAR(shimmer.phase(), -1, 1e-9);
}

// The band's left edge is the phase times the width, and the band is half the width wide. Phase
// 0.2 on 100 px gives 20 to 70. Phase -1 gives -100 to -50 and phase 1.2 gives 120 to 170, both
// off the image.
TEST(Shimmer, BandIsHalfTheWidthAndClipped) {
    QImage image(100, 1, QImage::Format_ARGB32_Premultiplied);
    const auto alphaAt = [&](double phase, int x) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Shimmer::paint(painter, QRectF(0, 0, 100, 1), phase);
        painter.end();
        return qAlpha(image.pixel(x, 0));
    };
    // Band from 20 to 70 at phase 0.2: brightest at its middle, nothing outside.
    EXPECT_GT(alphaAt(0.2, 45), 200);
    EXPECT_EQ(alphaAt(0.2, 10), 0);
    EXPECT_EQ(alphaAt(0.2, 80), 0);
    EXPECT_EQ(alphaAt(-1, 0), 0);
    EXPECT_EQ(alphaAt(1.2, 99), 0);
    QImage empty(1, 1, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter painter(&empty);
    // A zero-width rectangle must leave the pixel untouched.
    Shimmer::paint(painter, QRectF(0, 0, 0, 1), 0.2);
    painter.end();
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);
}

TEST(Spring, SettlesAtOneWithALittleOvershoot) {
    const Spring spring{0.35, 0.8};
    EXPECT_EQ(spring.value(0), 0);
    EXPECT_EQ(spring.value(spring.settlingTime()), 1);
    double peak = 0;
    // The peak is sampled every 5 ms over the first second.
    for (double t = 0; t < 1; t += 0.005) {
        peak = std::max(peak, spring.value(t));
    }
    EXPECT_GT(peak, 1);
    EXPECT_LT(peak, 1.03);
    EXPECT_LT(spring.settlingTime(), 1);
    EXPECT_NEAR(spring.value(0.3), 1, 0.05);
}

} // namespace
