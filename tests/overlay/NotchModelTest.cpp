// The overlay's records, the size of its body, the outline and the shake.
#include "overlay/NotchModel.h"

#include "overlay/NotchShape.h"
#include "overlay/ShakeEffect.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// The subtitle is passed through as given, and nullopt and an empty string stay different values.
NotchMessage message(std::optional<QString> subtitle, double duration = 3) {
    return {
        NotchIcon::warning, NotchTone::warn, "No microphone", std::move(subtitle), {}, duration};
}

TEST(NotchIcon, RawValuesRoundTripExactlyAndNameTheirSymbols) {
    const std::vector<std::pair<NotchIcon, QString>> symbols{
        {NotchIcon::copy, "doc.on.doc"},
        {NotchIcon::micOff, "mic.slash"},
        {NotchIcon::headphones, "headphones"},
        {NotchIcon::warning, "exclamationmark.triangle"},
        {NotchIcon::download, "arrow.down.to.line"},
        {NotchIcon::lock, "lock"},
        {NotchIcon::check, "checkmark"},
        {NotchIcon::clock, "hourglass"},
    };
    for (const auto& [icon, symbol] : symbols) {
        // Every icon's raw value maps back to that same icon.
        EXPECT_EQ(notchIconFromRawValue(rawValue(icon)), icon);
        EXPECT_EQ(symbolName(icon), symbol);
    }
    EXPECT_EQ(rawValue(NotchIcon::micOff), "micOff");
    // Lookup is exact: a different case, an empty string, a symbol name and a trailing space all
    // give no icon.
    for (const QString text : {"micoff", "MicOff", "Copy", "", "doc.on.doc", "check "}) {
        EXPECT_FALSE(notchIconFromRawValue(text).has_value()) << text.toStdString();
    }
}

TEST(NotchAction, ButtonTitles) {
    EXPECT_EQ(title(NotchAction::fixAccessibility), "Fix");
    EXPECT_EQ(title(NotchAction::openMicrophoneSettings), "Open Settings");
    EXPECT_EQ(title(NotchAction::downloadModel), "Download");
    EXPECT_EQ(title(NotchAction::retry), "Try again");
    EXPECT_EQ(title(NotchAction::keepCurrentModel), "OK");
}

TEST(NotchContent, EqualityComparesCaseAndEveryValue) {
    EXPECT_EQ(NotchContent::recording(start), NotchContent::recording(start));
    EXPECT_NE(NotchContent::recording(start), NotchContent::recording(start.addMSecs(1)));
    EXPECT_NE(NotchContent::recording(start), NotchContent::transcribing(start));
    // The optional caption counts in equality: an absent caption differs from an empty one.
    EXPECT_NE(NotchContent::transcribing(start), NotchContent::transcribing(start, ""));
    EXPECT_EQ(NotchContent::transcribing(start, "mic lost"),
              NotchContent::transcribing(start, "mic lost"));
    // The subtitle, the duration and the action each take part in a message's equality.
    EXPECT_NE(NotchContent::message(message({})), NotchContent::message(message("")));
    EXPECT_NE(NotchContent::message(message({}, 3)), NotchContent::message(message({}, 5)));
    NotchMessage withAction = message({});
    withAction.action = NotchAction::retry;
    EXPECT_NE(NotchContent::message(message({})), NotchContent::message(withAction));
    // A default-constructed content equals hidden().
    EXPECT_EQ(NotchContent(), NotchContent::hidden());
}

TEST(NotchGeometry, ScreensWithoutACompleteNotchGetTheNoNotchValue) {
    using Top = NotchGeometry::ScreenTop;
    const NotchGeometry none = NotchGeometry::noNotch();
    EXPECT_EQ(none, (NotchGeometry{false, 0, 34}));
    // These give the no-notch value: no top information, a top inset of zero or less, or a missing
    // uncovered area on either side.
    EXPECT_EQ(NotchGeometry::of(std::optional<Top>{}), none);
    EXPECT_EQ(NotchGeometry::of(Top{1512, 0, 650, 650}), none);
    EXPECT_EQ(NotchGeometry::of(Top{1512, -1, 650, 650}), none);
    EXPECT_EQ(NotchGeometry::of(Top{1512, 38, std::nullopt, 650}), none);
    EXPECT_EQ(NotchGeometry::of(Top{1512, 38, 650, std::nullopt}), none);
    EXPECT_EQ(NotchGeometry::of(static_cast<const QScreen*>(nullptr)), none);
}

TEST(NotchGeometry, NotchWidthIsTheUncoveredTopEdgeAndAtLeast160) {
    using Top = NotchGeometry::ScreenTop;
    // The width is what is left of 1512 after both areas: 1512 − 628 − 628 = 256. 1512 − 676 − 676
    // = 160, and 1512 − 700 − 700 = 112, which is raised to 160.
    EXPECT_EQ(NotchGeometry::of(Top{1512, 38, 628, 628}), (NotchGeometry{true, 256, 38}));
    EXPECT_EQ(NotchGeometry::of(Top{1512, 37, 676, 676}), (NotchGeometry{true, 160, 37}));
    EXPECT_EQ(NotchGeometry::of(Top{1512, 37, 700, 700}), (NotchGeometry{true, 160, 37}));
}

// Heights are the top band plus the row: done is 34 + 52 without a notch and 38 + 52 under a
// 38-high notch. A subtitle line, even an empty one, adds 12 (98 against 86, 102 against 90). A
// wide notch widens the body, so done is 432 at a notch of 300 but 520 at 400. Hidden keeps just
// the notch: 0 without one, 200 × 37 with one.
TEST(NotchModel, PanelSizeFollowsContentAndGeometry) {
    NotchMessage withAction = message({});
    withAction.action = NotchAction::downloadModel;
    const struct {
        NotchGeometry geometry;
        NotchContent content;
        QSizeF size;
    } cases[] = {
        {{}, NotchContent::recording(start), {296, 34}},
        {{}, NotchContent::transcribing(start, "x"), {296, 34}},
        {{}, NotchContent::done("Hello"), {432, 86}},
        {{}, NotchContent::message(message("")), {464, 98}},
        {{}, NotchContent::message(withAction), {464, 86}},
        {{}, NotchContent::hidden(), {0, 34}},
        {{true, 200, 37}, NotchContent::recording(start), {376, 37}},
        {{true, 300, 38}, NotchContent::done("Hello"), {432, 90}},
        {{true, 300, 38}, NotchContent::message(message({})), {464, 90}},
        {{true, 400, 38}, NotchContent::done("Hello"), {520, 90}},
        {{true, 400, 38}, NotchContent::message(message("Sub")), {540, 102}},
        {{true, 200, 37}, NotchContent::hidden(), {200, 37}},
    };
    for (const auto& c : cases) {
        // The notch width and the variant index are printed to identify a failing case.
        EXPECT_EQ(NotchModel::panelSize(c.content, c.geometry), c.size)
            << c.geometry.notchWidth << " " << c.content.value.index();
    }
}

TEST(NotchModel, SettersNotifyOnlyOnRealChangeAndShakeAlways) {
    NotchModel model;
    QSignalSpy content(&model, &NotchModel::contentChanged);
    QSignalSpy geometry(&model, &NotchModel::geometryChanged);
    QSignalSpy level(&model, &NotchModel::levelChanged);
    QSignalSpy shake(&model, &NotchModel::shakeTickChanged);
    QSignalSpy hovering(&model, &NotchModel::hoveringChanged);

    // These values equal the defaults, so no signal fires. The model therefore starts hidden, with
    // no notch, a level of 0 and no hovering.
    model.setContent(NotchContent::hidden());
    model.setGeometry(NotchGeometry::noNotch());
    model.setLevel(0);
    model.setHovering(false);
    EXPECT_EQ(content.count() + geometry.count() + level.count() + hovering.count(), 0);

    model.setContent(NotchContent::message(message({}, 3)));
    // An equal message emits nothing, but a change of duration alone counts as a change, giving 2
    // signals in all.
    model.setContent(NotchContent::message(message({}, 3)));
    model.setContent(NotchContent::message(message({}, 5)));
    EXPECT_EQ(content.count(), 2);
    model.setLevel(0.5f);
    model.setLevel(0.5f);
    EXPECT_EQ(level.count(), 1);
    model.setHovering(true);
    model.setHovering(true);
    EXPECT_EQ(hovering.count(), 1);

    // bumpShakeTick() has no equality check, so it emits on every call.
    model.bumpShakeTick();
    model.bumpShakeTick();
    EXPECT_EQ(shake.count(), 2);
    EXPECT_EQ(model.shakeTick(), 2);
}

TEST(NotchShape, OutlineFlaresAtTheTopAndRoundsTheBottom) {
    const QPainterPath path = NotchShape{12, 17}.path(QRectF(0, 0, 320, 34));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 320, 34));
    // Inside the body, outside below a shoulder, and the bottom corner cut by the radius.
    EXPECT_TRUE(path.contains(QPointF(160, 17)));
    EXPECT_TRUE(path.contains(QPointF(10, 1)));
    // (3, 5) lies below the left shoulder's curve and (6, 20) lies beside the body, which starts
    // after the 12-wide shoulder. (14, 33) is cut away by the rounded bottom corner of radius 17.
    EXPECT_FALSE(path.contains(QPointF(3, 5)));
    EXPECT_FALSE(path.contains(QPointF(6, 20)));
    EXPECT_FALSE(path.contains(QPointF(14, 33)));
    EXPECT_TRUE(path.contains(QPointF(30, 30)));
}

TEST(NotchShape, RadiusIsFittedAndNeverNegative) {
    // The results agree with taking the smallest of the requested radius, half the height and half
    // the width between the shoulders, floored at zero. For 320 × 34 that is min(17, 17, 148) =
    // 17. A request of 40 gives 17 there, and 18 for 60 × 100, where (60 − 24) / 2 = 18.
    EXPECT_DOUBLE_EQ((NotchShape{12, 17}.fittedRadius(QRectF(0, 0, 320, 34))), 17);
    EXPECT_DOUBLE_EQ((NotchShape{12, 40}.fittedRadius(QRectF(0, 0, 320, 34))), 17);
    EXPECT_DOUBLE_EQ((NotchShape{12, 40}.fittedRadius(QRectF(0, 0, 60, 100))), 18);
    // Hidden without a notch: nothing between the shoulders.
    EXPECT_DOUBLE_EQ((NotchShape{12, 17}.fittedRadius(QRectF(0, 0, 24, 34))), 0);
    EXPECT_DOUBLE_EQ((NotchShape{12, 17}.fittedRadius(QRectF(0, 0, 10, 34))), 0);
    // A negative requested radius also ends at 0.
    EXPECT_DOUBLE_EQ((NotchShape{0, -5}.fittedRadius(QRectF(0, 0, 100, 34))), 0);
    // Even with no room between the shoulders, the outline is not empty.
    EXPECT_FALSE((NotchShape{12, 17}.path(QRectF(0, 0, 10, 34)).isEmpty()));
}

TEST(ShakeEffect, SwingsSixPointsAndRestsAtWholeValues) {
    // One unit of value is two full swings: the offset is 0 at whole values, +6 at one eighth and
    // −6 at three eighths.
    for (const double v : {0.0, 1.0, 2.0, 17.0}) {
        EXPECT_NEAR(ShakeEffect{v}.offset().x(), 0, 1e-9);
    }
    EXPECT_NEAR(ShakeEffect{0.125}.offset().x(), 6, 1e-9);
    EXPECT_NEAR(ShakeEffect{0.375}.offset().x(), -6, 1e-9);
    // The shake moves only sideways.
    EXPECT_EQ(ShakeEffect{0.3}.offset().y(), 0);
}

} // namespace
