#include "shell/MenuBarIcon.h"

#include "shell/MenuBarLabel.h"

#include <QColor>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using State = MenuBarIcon::State;

// Points of the canvas, bottom-up as the icon's figures are given.
struct Probe {
    const char* name;
    QPointF point;
};
constexpr Probe capsuleEdge{"capsule edge", {1.25, 8}};
constexpr Probe insideCapsule{"inside the capsule", {4.5, 8}};
constexpr Probe tallBar{"middle of the tall bar", {12, 8}};
constexpr Probe tallBarTop{"top of the tall bar", {12, 10.5}};
constexpr Probe badgeCentre{"badge centre", {20.25, 13.25}};
constexpr Probe badgeRing{"ring around the badge", {17.5, 14.2}};

int alphaAt(const QImage& mask, int scale, QPointF point) {
    return qAlpha(mask.pixel(static_cast<int>(point.x() * scale),
                             static_cast<int>((MenuBarIcon::height - point.y()) * scale)));
}

struct Expectation {
    State state;
    std::vector<Probe> opaque;
    std::vector<Probe> clear;
};

} // namespace

TEST(MenuBarIcon, EachStateHasItsShapeAtOneAndTwoTimes) {
    const std::vector<Expectation> table{
        {State::idle, {capsuleEdge, tallBar, tallBarTop, badgeRing}, {insideCapsule}},
        // The bars are cut out of the filled capsule.
        {State::recording, {insideCapsule}, {tallBar, tallBarTop}},
        {State::transcribing, {capsuleEdge, tallBar, badgeRing}, {insideCapsule, tallBarTop}},
        // The badge sits at the top right, apart from the outline by a transparent ring.
        {State::attention, {capsuleEdge, tallBar, tallBarTop, badgeCentre}, {badgeRing}},
    };
    for (const int scale : {1, 2}) {
        // Antialiased edges cover part of a pixel at 1×; at 2× the probes lie in whole pixels.
        const int opaqueAtLeast = scale == 1 ? 160 : 230;
        const int clearAtMost = scale == 1 ? 100 : 25;
        for (const Expectation& row : table) {
            const QImage mask = MenuBarIcon::mask(row.state, QSize(24, 16) * scale);
            ASSERT_EQ(mask.size(), QSize(24 * scale, 16 * scale));
            for (const Probe& probe : row.opaque) {
                EXPECT_GE(alphaAt(mask, scale, probe.point), opaqueAtLeast)
                    << "state " << static_cast<int>(row.state) << " at " << scale << "x, "
                    << probe.name;
            }
            for (const Probe& probe : row.clear) {
                EXPECT_LE(alphaAt(mask, scale, probe.point), clearAtMost)
                    << "state " << static_cast<int>(row.state) << " at " << scale << "x, "
                    << probe.name;
            }
        }
    }
}

TEST(MenuBarIcon, RecordingIsOpaqueOnlyInsideTheCapsule) {
    const QImage mask = MenuBarIcon::mask(State::recording, QSize(48, 32));
    EXPECT_EQ(qAlpha(mask.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(mask.pixel(47, 31)), 0);
    EXPECT_EQ(qAlpha(mask.pixel(24, 2)), 0);    // above the capsule's top edge (y 14.25)
    EXPECT_EQ(qAlpha(mask.pixel(24, 30)), 0);   // below its bottom edge (y 1.75)
    EXPECT_EQ(qAlpha(mask.pixel(24, 16)), 0);   // the middle of the tall bar
    EXPECT_EQ(qAlpha(mask.pixel(10, 16)), 255); // the capsule's body left of the bars
}

TEST(MenuBarIcon, ImagesAreMadeOncePerStateInTheTrayColour) {
    for (const State state : MenuBarIcon::allStates) {
        const QIcon& first = MenuBarIcon::image(state);
        EXPECT_EQ(&first, &MenuBarIcon::image(state));
        const QImage drawn = first.pixmap(QSize(24, 16), 2).toImage();
        ASSERT_EQ(drawn.size(), QSize(48, 32));
        // Drawn in white: no tray here announces a colour.
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) == 255) {
                    ASSERT_EQ(QColor(drawn.pixel(x, y)).rgb(), QColor(Qt::white).rgb());
                }
            }
        }
    }
}

// A tray's square slot gets the figure drawn for it: as wide as the slot, centred in its height.
TEST(MenuBarIcon, IsDrawnForTheSlotTheTrayAsks) {
    for (const int side : {22, 44}) {
        const QImage drawn = MenuBarIcon::image(State::idle).pixmap(QSize(side, side), 1).toImage();
        ASSERT_EQ(drawn.size(), QSize(side, side));
        QRect figure;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (qAlpha(drawn.pixel(x, y)) > 0) {
                    figure |= QRect(x, y, 1, 1);
                }
            }
        }
        EXPECT_EQ(figure.left(), 0) << side;
        EXPECT_EQ(figure.right(), side - 1) << side;
        EXPECT_GT(figure.top(), side / 8) << side;
        EXPECT_LE(std::abs(figure.top() - (side - 1 - figure.bottom())), 1) << side;
    }
}

TEST(MenuBarLabel, FollowsThePhaseAndShowsAnIssueOnlyWhileIdle) {
    using Phase = RecordingCoordinator::Phase;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Row {
        Phase phase;
        std::optional<AppIssue> issue;
        State state;
    };
    const std::vector<Row> table{
        {Phase::idle(), std::nullopt, State::idle},
        {Phase::idle(), AppIssue::noModel, State::attention},
        {Phase::idle(), AppIssue::accessibilityStale, State::attention},
        {Phase::recording(now, RecordingCoordinator::Mode::toggle), std::nullopt, State::recording},
        {Phase::recording(now, RecordingCoordinator::Mode::hold), AppIssue::accessibilityMissing,
         State::recording},
        {Phase::transcribing(now), AppIssue::microphoneDenied, State::transcribing},
    };
    for (const Row& row : table) {
        EXPECT_EQ(MenuBarLabel::iconState(row.phase, row.issue), row.state);
    }
}
