// The overlay as drawn: every content rendered offscreen and checked at the pixels that matter.
#include "overlay/NotchView.h"

#include "ManualClock.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "overlay/DoneRow.h"
#include "overlay/ElapsedText.h"
#include "overlay/LevelBars.h"
#include "overlay/MessageRow.h"
#include "overlay/NotchController.h"
#include "overlay/NotchPanel.h"
#include "overlay/OneLineText.h"
#include "overlay/RecordingRow.h"
#include "overlay/ReferenceDate.h"
#include "overlay/SymbolView.h"
#include "overlay/TranscribingRow.h"
#include "support/AccessibilityTree.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"
#include "support/ScopedEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

int brightness(QRgb pixel) {
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// Whether a pixel of the black body shows the colour, which may be translucent.
bool near(QRgb pixel, const QColor& expected, int tolerance) {
    const auto onBlack = [&](int channel) {
        return static_cast<int>(std::lround(channel * expected.alphaF()));
    };
    return std::abs(qRed(pixel) - onBlack(expected.red())) <= tolerance &&
           std::abs(qGreen(pixel) - onBlack(expected.green())) <= tolerance &&
           std::abs(qBlue(pixel) - onBlack(expected.blue())) <= tolerance;
}

// The brightest pixel in a rectangle of the image.
QRgb brightest(const QImage& image, const QRect& area) {
    QRgb best = qRgba(0, 0, 0, 0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (brightness(image.pixel(x, y)) > brightness(best)) {
                best = image.pixel(x, y);
            }
        }
    }
    return best;
}

NotchMessage message(NotchTone tone, std::optional<NotchAction> action = std::nullopt) {
    return {NotchIcon::check, tone, "Model ready", std::nullopt, action, 3};
}

class NotchViewTest : public testing::Test {
protected:
    // Lets every transition finish and renders the panel's view over a transparent background
    // (the view, since rendering a masked window offsets it by the mask's bounds).
    QImage settle() {
        clock.advance(1);
        view().refresh();
        QApplication::processEvents();
        QImage image(controller.panel().size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        view().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    NotchView& view() { return controller.panel().view(); }
    template <typename Row> Row& row() {
        auto* row = qobject_cast<Row*>(view().row());
        EXPECT_NE(row, nullptr);
        return *row;
    }

    ManualClock clock;
    NotchController controller{clock};
};

TEST_F(NotchViewTest, RecordingIsABlackBodyWithShouldersTransparentCornersAndARedDot) {
    controller.show(NotchContent::recording(clock.now()));
    const QImage image = settle();
    ASSERT_EQ(image.size(), QSize(320, 34));
    EXPECT_EQ(image.pixel(160, 17), qRgba(0, 0, 0, 255)); // the body over the notch
    EXPECT_EQ(qAlpha(image.pixel(10, 1)), 255);           // a shoulder
    EXPECT_EQ(qAlpha(image.pixel(3, 20)), 0);             // beside the body
    EXPECT_EQ(qAlpha(image.pixel(13, 33)), 0);            // the rounded bottom corner
    EXPECT_EQ(qAlpha(image.pixel(306, 33)), 0);
    const QRgb dot = brightest(image, QRect(36, 13, 8, 8));
    EXPECT_GT(qRed(dot), 150);
    EXPECT_LT(qGreen(dot), qRed(dot) / 2);
    EXPECT_DOUBLE_EQ(view().displayedRadius(), 17);
}

TEST_F(NotchViewTest, LevelBarsDrawTheirHeightsForLevels0HalfAnd1) {
    controller.show(NotchContent::recording(clock.now()));
    const auto& weights = LevelBars::standardWeights;
    for (const float level : {0.0f, 0.5f, 1.0f}) {
        controller.model().setLevel(level);
        const QImage image = settle();
        const double t = secondsSinceReferenceDate(clock.now());
        // The bars end 24 points inside the body, which starts after the 12-point shoulder.
        const int firstBar = 12 + 296 - 24 - 57;
        for (int i = 0; i < 10; ++i) {
            int lit = 0;
            for (int y = 0; y < image.height(); ++y) {
                lit += qRed(image.pixel(firstBar + 6 * i + 1, y)) > 127 ? 1 : 0;
            }
            const double expected = LevelBars::barHeight(level, weights.at(i), i, t);
            EXPECT_NEAR(lit, expected, 1.5) << "level " << level << " bar " << i;
        }
    }
}

TEST_F(NotchViewTest, MessageSymbolTakesTheToneColour) {
    const struct {
        NotchTone tone;
        QColor color;
    } cases[] = {
        {NotchTone::ok, Palette::green()},
        {NotchTone::muted, Palette::textSecondary()},
        {NotchTone::warn, Palette::amber()},
    };
    for (const auto& c : cases) {
        controller.show(NotchContent::message(message(c.tone)), 3);
        const QImage image = settle();
        ASSERT_EQ(image.size(), QSize(488, 86));
        EXPECT_EQ(image.pixel(244, 17), qRgba(0, 0, 0, 255)); // the empty band
        const QRgb symbol = brightest(image, QRect(36, 52, 16, 16));
        EXPECT_TRUE(near(symbol, c.color, 40))
            << QColor(symbol).name().toStdString() << " for " << c.color.name().toStdString();
        EXPECT_EQ(row<MessageRow>().symbol()->color(), c.color);
    }
}

TEST_F(NotchViewTest, MessageButtonShowsTheActionTitleAndHidesBeforeActing) {
    controller.show(NotchContent::message(message(NotchTone::muted)), 3);
    settle();
    EXPECT_EQ(row<MessageRow>().button(), nullptr);

    std::optional<NotchAction> received;
    bool hiddenFirst = false;
    controller.onAction = [&](NotchAction action) {
        received = action;
        hiddenFirst = !controller.panel().isVisible();
    };
    controller.show(NotchContent::message(message(NotchTone::ok, NotchAction::keepCurrentModel)),
                    3);
    const QImage image = settle();
    PrimaryButton* button = row<MessageRow>().button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "OK");
    const QPoint centre = button->mapTo(&controller.panel(), button->rect().center());
    EXPECT_GT(brightness(image.pixel(centre.x() - button->width() / 2 + 4, centre.y())), 500);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(received, NotchAction::keepCurrentModel);
    EXPECT_TRUE(hiddenFirst);
}

// A subtitle that is present but empty still takes its line: the title sits above the middle
// of the row, as it does over a written subtitle, not centred on the button.
TEST_F(NotchViewTest, AnEmptySubtitleKeepsItsLineUnderTheTitle) {
    const NotchMessage blankSubtitle{NotchIcon::download,
                                     NotchTone::warn,
                                     "Model missing",
                                     QString(),
                                     NotchAction::downloadModel,
                                     5};
    controller.show(NotchContent::message(blankSubtitle), 5);
    const QImage image = settle();
    ASSERT_EQ(image.height(), 34 + 64);
    MessageRow& shown = row<MessageRow>();
    ASSERT_NE(shown.subtitle(), nullptr);
    ASSERT_NE(shown.button(), nullptr);
    QWidget& panel = controller.panel();
    const QRect title(shown.title()->mapTo(&panel, QPoint()), shown.title()->size());
    const QRect subtitle(shown.subtitle()->mapTo(&panel, QPoint()), shown.subtitle()->size());
    const int buttonMiddle = shown.button()->mapTo(&panel, shown.button()->rect().center()).y();
    EXPECT_EQ(subtitle.height(), QFontMetrics(shown.subtitle()->font()).height());
    EXPECT_EQ(subtitle.top(), title.bottom() + 1 + 2);
    EXPECT_NEAR((title.top() + subtitle.bottom()) / 2, buttonMiddle, 1);

    // The title's letters are drawn above the button's middle.
    int inkBottom = -1;
    for (int y = 34; y < image.height(); ++y) {
        for (int x = title.left(); x < title.left() + 40; ++x) {
            if (brightness(image.pixel(x, y)) > 450) {
                inkBottom = y;
            }
        }
    }
    ASSERT_GE(inkBottom, 0);
    EXPECT_LT(inkBottom, buttonMiddle);
}

TEST_F(NotchViewTest, DoneTextStaysOnOneLineBehindItsCheckmark) {
    const QString text = QString("A very long dictated sentence that goes on ").repeated(6);
    controller.show(NotchContent::done(text), 2);
    const QImage image = settle();
    ASSERT_EQ(image.size(), QSize(456, 86));
    const QString shown = row<DoneRow>().text().shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(row<DoneRow>().text().geometry().right(), 456 - 24 - 24);
    EXPECT_TRUE(near(brightest(image, QRect(36, 52, 14, 16)), Palette::green(), 40));
}

// How a symbol is drawn: the size of its ink and the thickness of its lines, measured down the
// columns it covers (a line at 45 degrees covers its width times the square root of 2 of each).
struct SymbolInk {
    QRect bounds;
    double lineWidthAt45 = 0;
};

SymbolInk measure(SymbolView& symbol) {
    QImage image(symbol.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    symbol.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // How much of a pixel the symbol covers, from its brightness against the symbol's colour.
    const double full = qGray(symbol.color().rgb());
    SymbolInk ink;
    std::vector<double> coverages;
    for (int x = 0; x < image.width(); ++x) {
        double coverage = 0;
        for (int y = 0; y < image.height(); ++y) {
            const double lit = qGray(image.pixel(x, y)) / full;
            coverage += lit;
            if (lit > 0.25) {
                ink.bounds |= QRect(x, y, 1, 1);
            }
        }
        if (coverage > 0.25) {
            coverages.push_back(coverage);
        }
    }
    if (!coverages.empty()) {
        std::nth_element(coverages.begin(), coverages.begin() + coverages.size() / 2,
                         coverages.end());
        ink.lineWidthAt45 = coverages[coverages.size() / 2] / std::sqrt(2.0);
    }
    return ink;
}

// The symbols are set like glyphs of their fonts: the checkmark of a delivered text spans its
// 13 points and has the stems of the semibold face at 13; a message's symbol spans its 14 points.
TEST_F(NotchViewTest, SymbolsHaveTheSizeAndWeightOfTheirFonts) {
    controller.show(NotchContent::done(QStringLiteral("Delivered")), 2);
    settle();
    auto* checkmark = view().row()->findChild<SymbolView*>();
    ASSERT_NE(checkmark, nullptr);
    const SymbolInk check = measure(*checkmark);
    EXPECT_GE(check.bounds.width(), 0.8 * 13) << check.bounds.width();
    const double stem = SymbolView::stemWidth(Geist::font(Geist::Face::semiBold, 13));
    EXPECT_NEAR(check.lineWidthAt45, stem, 0.2 * stem);

    const NotchMessage warning{NotchIcon::warning, NotchTone::warn, "Check",
                               std::nullopt,       std::nullopt,    3};
    controller.show(NotchContent::message(warning), 3);
    settle();
    const SymbolInk triangle = measure(*row<MessageRow>().symbol());
    EXPECT_GE(triangle.bounds.height(), 0.9 * 14) << triangle.bounds.height();
    EXPECT_LE(triangle.bounds.width(), 16);
}

TEST_F(NotchViewTest, TranscribingShowsItsCaptionAndAFrozenTime) {
    const QDateTime start = clock.now().addSecs(-7);
    controller.show(NotchContent::transcribing(start));
    settle();
    EXPECT_EQ(row<TranscribingRow>().caption().text(), "transcribing");
    EXPECT_EQ(row<TranscribingRow>().elapsed().text(), "0:07");
    clock.advance(30);
    NotchRow* const before = view().row();
    controller.show(NotchContent::transcribing(start, "mic lost"));
    // The same case keeps its row in place, without fading it.
    EXPECT_EQ(view().row(), before);
    EXPECT_EQ(before->graphicsEffect(), nullptr);
    settle();
    EXPECT_EQ(row<TranscribingRow>().caption().text(), "mic lost");
    EXPECT_EQ(row<TranscribingRow>().elapsed().text(), "0:07");
    // A new appearance of the row freezes its time anew.
    controller.show(NotchContent::done("Hi"), 2);
    controller.show(NotchContent::transcribing(start));
    settle();
    EXPECT_EQ(row<TranscribingRow>().elapsed().text(), "0:39");
}

TEST_F(NotchViewTest, BottomRadiusMorphsWithTheSpringAndHidingIsImmediate) {
    controller.show(NotchContent::recording(clock.now()));
    settle();
    controller.show(NotchContent::message(message(NotchTone::warn)), 3);
    EXPECT_DOUBLE_EQ(view().displayedRadius(), 17);
    clock.advance(0.08);
    EXPECT_GT(view().displayedRadius(), 17);
    EXPECT_LT(view().displayedRadius(), 24);
    clock.advance(1);
    EXPECT_DOUBLE_EQ(view().displayedRadius(), 24);
    EXPECT_EQ(view().displayedFrameSize(), QSizeF(488, 86));
    controller.hide();
    EXPECT_EQ(view().displayedFrameSize(), QSizeF(24, 34));
    EXPECT_EQ(view().row(), nullptr);
}

TEST_F(NotchViewTest, NotchedRecordingLeavesTheNotchFreeBetweenTimeAndBars) {
    NotchModel model;
    model.setGeometry({true, 200, 37});
    NotchView view(
        model, clock, [] {}, [](NotchAction) {});
    view.resize(400, 37);
    model.setContent(NotchContent::recording(clock.now()));
    clock.advance(1);
    view.refresh();
    view.show();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(view.displayedRadius(), 14);
    EXPECT_EQ(view.displayedFrameSize(), QSizeF(400, 37));
    auto* row = qobject_cast<RecordingRow*>(view.row());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->geometry(), QRect(12, 0, 376, 37));
    EXPECT_GE(row->bars().geometry().left() - row->elapsed().geometry().right(), 200);
    EXPECT_EQ(row->bars().geometry().right(), 376 - 20 - 1);
}

TEST_F(NotchViewTest, RecordingRowIsTheClickTargetAndTheMarginsAreNot) {
    int taps = 0;
    controller.onTapRecording = [&] { ++taps; };
    controller.show(NotchContent::recording(clock.now()));
    settle();
    RecordingRow& recording = row<RecordingRow>();
    // One button for assistive technology, its parts hidden.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&recording);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Recording. Click to stop.");
    EXPECT_EQ(accessible->childCount(), 0);
    QTest::mouseClick(&recording, Qt::LeftButton, {}, QPoint(148, 17)); // over the notch
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(&view(), Qt::LeftButton, {}, QPoint(6, 5)); // the shoulder
    EXPECT_EQ(taps, 1);
}

// Assistive technology presses the recording row's button as a user clicks it: the recording
// stops.
TEST_F(NotchViewTest, PressingTheRecordingButtonThroughAccessibilityStopsTheRecording) {
    int taps = 0;
    controller.onTapRecording = [&] { ++taps; };
    controller.show(NotchContent::recording(clock.now()));
    settle();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&row<RecordingRow>());
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
}

// As a screen reader presses it over AT-SPI: the recording row is a push button, and pressing it
// stops the recording.
TEST(RecordingRowOverAtSpi, PressingTheButtonStopsTheRecording) {
    const ScopedEnvironment accessible("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QByteArray("1"));
    RUN_IN_OWN_SERVICES();
    ManualClock clock;
    NotchController controller{clock};
    int taps = 0;
    controller.onTapRecording = [&] { ++taps; };
    controller.show(NotchContent::recording(clock.now()));
    clock.advance(1);
    QApplication::processEvents();

    // The reader waits for this process's answers, which its event loop gives meanwhile.
    const testsupport::AccessibilityTree tree(QCoreApplication::applicationPid());
    std::atomic<int> pressed = -1;
    std::thread reader([&] {
        pressed =
            tree.press(QStringLiteral("push button"), QStringLiteral("Recording. Click to stop."))
                ? 1
                : 0;
    });
    testsupport::waitUntil([&] { return pressed >= 0; }, std::chrono::seconds(60));
    reader.join();
    EXPECT_EQ(pressed, 1)
        << testsupport::AccessibilityTree::describe(tree.snapshot()).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return taps == 1; }, std::chrono::seconds(5)));
}

// The dot's red glow has a blur radius of 4: it lights the black around the dot and is gone a
// few points further out.
TEST_F(NotchViewTest, TheRecordingDotGlowsWithABlurRadiusOfFour) {
    controller.show(NotchContent::recording(clock.now()));
    const QImage image = settle();
    // The dot is 8 wide at 36 to 43, centred on row 17.
    const auto redness = [&](int x) {
        return qRed(image.pixel(x, 17)) - qGreen(image.pixel(x, 17));
    };
    EXPECT_GT(redness(35), 20) << "no glow beside the dot";
    // A blur of 8 still shows 13 here.
    EXPECT_LT(redness(33), 7) << "the glow reaches too far";
}

TEST_F(NotchViewTest, ShakeSwingsTheViewTwiceIn350Milliseconds) {
    controller.show(NotchContent::recording(clock.now()));
    settle();
    controller.shake();
    clock.advance(0.35 / 8); // an eighth of the swing: its widest point to the right
    view().refresh();
    EXPECT_EQ(view().x(), 6);
    clock.advance(0.35 / 4);
    view().refresh();
    EXPECT_EQ(view().x(), -6);
    clock.advance(1);
    view().refresh();
    EXPECT_EQ(view().x(), 0);
}

TEST_F(NotchViewTest, PointerEnteringAndLeavingSetsHovering) {
    controller.show(NotchContent::message(message(NotchTone::ok)), 3);
    settle();
    QEnterEvent enter(QPointF(100, 40), QPointF(100, 40), QPointF(100, 40));
    QApplication::sendEvent(&view(), &enter);
    EXPECT_TRUE(controller.model().hovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view(), &leave);
    EXPECT_FALSE(controller.model().hovering());
}

TEST_F(NotchViewTest, WithoutACompositorThePanelIsCutToTheOutline) {
    controller.show(NotchContent::recording(clock.now()));
    settle();
    NotchPanel& panel = controller.panel();
    if (!panel.usesShapeMask()) {
        GTEST_SKIP() << "a compositing manager runs";
    }
    EXPECT_TRUE(panel.mask().contains(QPoint(160, 17)));
    EXPECT_FALSE(panel.mask().contains(QPoint(3, 20)));
    EXPECT_FALSE(panel.mask().contains(QPoint(316, 30)));
}

} // namespace
