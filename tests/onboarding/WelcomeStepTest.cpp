// The welcome page as drawn in the main window's size: how wide the paragraph runs, and the three
// numbered points along the bottom, read from an offscreen render.
#include "onboarding/WelcomeStep.h"

#include "design/BodyText.h"
#include "design/Hairline.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepWidgets.h"
#include "shell/AppRouter.h"
#include "support/EventLoopWait.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace onboardingtest;

namespace {

constexpr QSize windowSize{1000, 660};

class WelcomeStepTest : public testing::Test {
protected:
    void SetUp() override {
        // Held at the main window's size, as the main window holds its pages.
        window.setFixedSize(windowSize);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new WelcomeStep(navigation);
        layout->addWidget(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Texts that wrap settle their height once their width is known.
        testsupport::spinFor(std::chrono::milliseconds(100));
        keepScreenshot(*page, QStringLiteral("welcome-step"));
        image = QImage(page->size(), QImage::Format_RGB32);
        image.fill(Palette::background());
        page->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    QRect placed(const QWidget& part) const {
        return QRect(part.mapTo(page, QPoint(0, 0)), part.size());
    }
    bool inked(int x, int y) const { return image.pixelColor(x, y) != Palette::background(); }
    // The first row within the columns [left, right] at or below `top` that holds any ink; -1
    // when there is none.
    int firstInkedRow(int left, int right, int top) const {
        for (int y = top; y < image.height(); ++y) {
            for (int x = left; x <= right; ++x) {
                if (inked(x, y)) {
                    return y;
                }
            }
        }
        return -1;
    }

    AppRouter router;
    StepNavigation navigation{router};
    QWidget window;
    WelcomeStep* page = nullptr; // owned by the window
    QImage image;
};

} // namespace

TEST_F(WelcomeStepTest, TheParagraphRunsUpTo464WideAroundTheMiddle) {
    const auto* body = page->findChild<BodyText*>();
    ASSERT_NE(body, nullptr);
    const QRect box = placed(*body);
    EXPECT_EQ(box.width(), 464);
    int inkLeft = image.width();
    int inkRight = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked(x, y)) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    }
    // Wider than the 360 a paragraph takes in the step pages, within the limit, centred.
    EXPECT_GT(inkRight - inkLeft + 1, 360);
    EXPECT_LE(inkRight - inkLeft + 1, 464);
    EXPECT_NEAR((inkLeft + inkRight + 1) / 2.0, windowSize.width() / 2.0, 4);
}

TEST_F(WelcomeStepTest, TheNumberedPointsStartOnOneLineWhenATextWraps) {
    const auto* hairline = page->findChild<Hairline*>();
    ASSERT_NE(hairline, nullptr);
    const int below = placed(*hairline).bottom() + 1;
    QList<QRect> points;
    for (const QString& number :
         {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")}) {
        const QList<QLabel*> found = withText<QLabel>(*page, number);
        ASSERT_EQ(found.size(), 1) << number.toStdString();
        points.append(placed(*found.first()->parentWidget()));
    }
    const auto [shortest, tallest] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QRect& a, const QRect& b) { return a.height() < b.height(); });
    ASSERT_LT(shortest->height(), tallest->height()) << "no text wraps: nothing to compare";

    // The numbers are the first ink below the hairline in each column.
    const int top = firstInkedRow(points[0].left(), points[0].right(), below);
    ASSERT_GE(top, 0);
    for (const QRect& point : points) {
        EXPECT_EQ(firstInkedRow(point.left(), point.right(), below), top)
            << point.left() << "–" << point.right();
    }
}
