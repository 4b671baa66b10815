/*
 * Tests how StepScaffold lays out a step page in a window of the main window's size: a left column
 * of texts, a right panel, a notch centred at the top, and a bottom bar with back and main
 * buttons. showPage fills the slots the way the steps do, shows the scaffold and handles pending
 * events so the layouts settle before geometry is read. Further tests cover the Return shortcut,
 * the names given to screen readers, NumberedList and WaitingLine.
 */
#include "shell/StepScaffold.h"

#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/TextButton.h"
#include "shell/DefaultButtonShortcut.h"
#include "shell/NumberedList.h"
#include "shell/WaitingLine.h"
#include "shell/WindowNotch.h"
#include "support/OwnServices.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr QSize windowSize{1000, 660};

// The geometry of a descendant in the scaffold's coordinates.
QRect placed(const QWidget& scaffold, const QWidget& part) {
    return QRect(part.mapTo(&scaffold, QPoint(0, 0)), part.size());
}

// Owns the scaffold. main and right keep raw pointers to the widgets handed over through the slots
// so their geometry can be checked later; backs counts how often the back action ran.
struct Page {
    std::unique_ptr<StepScaffold> scaffold;
    PrimaryButton* main = nullptr;
    QWidget* right = nullptr;
    int backs = 0;
};

// A page as the steps build it, laid out in a window of the main window's size.
std::unique_ptr<Page> showPage(StepScaffoldSlots content, bool withBack = true) {
    // The Page lives on the heap, so the pointer captured by onBack stays valid after the
    // unique_ptr is returned and moved.
    auto page = std::make_unique<Page>();
    page->main = makeMainButton(QStringLiteral("Continue"));
    page->right = new QLabel(QStringLiteral("panel"));
    content.right = page->right;
    // The skip button is appended before the main button, so the main button is the last trailing
    // item.
    content.trailing.append(makeSkipButton(QStringLiteral("Later")));
    content.trailing.append(page->main);
    // A label, a spacer and a label; the accessibility test expects the name "Mic, allowed", so
    // the spacer adds nothing to it.
    content.notch = {new QLabel(QStringLiteral("Mic")), WindowNotch::spacer(),
                     new QLabel(QStringLiteral("allowed"))};
    // Without a back action, onBack stays empty and the scaffold creates no back button.
    if (withBack) {
        content.onBack = [raw = page.get()] { ++raw->backs; };
    }
    page->scaffold = std::make_unique<StepScaffold>(std::move(content));
    page->scaffold->resize(windowSize);
    page->scaffold->show();
    // Several passes, so that posted show and layout events are handled before any geometry is
    // measured.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
    }
    return page;
}

StepScaffoldSlots texts() {
    StepScaffoldSlots content;
    content.eyebrow = QStringLiteral("Microphone");
    content.title1 = QStringLiteral("Let it listen.");
    content.title2 = QStringLiteral("Only when you ask.");
    content.bodyText = QStringLiteral("A short paragraph.");
    return content;
}

TEST(StepScaffold, PlacesColumnPanelNotchAndBottomBarOnTheWindowGrid) {
    const auto page = showPage(texts());
    const StepScaffold& scaffold = *page->scaffold;

    const QRect column = placed(scaffold, *scaffold.leftColumn());
    // The grid: a 64-pixel side margin, content starting 140 pixels down and a 360-pixel column.
    EXPECT_EQ(column.left(), 64);
    EXPECT_EQ(column.top(), 140);
    EXPECT_EQ(column.width(), 360);

    const QRect right = placed(scaffold, *page->right);
    // The panel starts after the column plus a 64-pixel gap, at 488. Its width of 448 fills the
    // rest up to the right margin: 1000 - 488 - 64.
    EXPECT_EQ(right.left(), 64 + 360 + 64);
    EXPECT_EQ(right.width(), 448);
    EXPECT_EQ(right.top(), 140);

    const QRect notch = placed(scaffold, *scaffold.notch());
    // A 360-pixel notch centred at the top: (1000 - 360) / 2 = 320, and 44 pixels tall.
    EXPECT_EQ(notch, QRect(320, 0, 360, 44));

    // The bar sits on the bottom margin, the main button at the trailing margin, the back button
    // at the leading one.
    const QRect bar = placed(scaffold, *scaffold.bottomBar());
    // QRect::bottom() is inclusive, so adding 1 gives the bar's lower edge, 48 pixels above the
    // window's bottom.
    EXPECT_EQ(bar.bottom() + 1, windowSize.height() - 48);
    const QRect main = placed(scaffold, *page->main);
    EXPECT_EQ(main.right() + 1, windowSize.width() - 64);
    EXPECT_EQ(main.height(), 48);
    EXPECT_GE(main.width(), 200);
    ASSERT_NE(scaffold.backButton(), nullptr);
    EXPECT_EQ(placed(scaffold, *scaffold.backButton()).left(), 64);
    EXPECT_EQ(scaffold.backButton()->height(), 36);
    // At least 32 pixels separate the column's end from the bar.
    EXPECT_GE(bar.top(), column.bottom() + 32);

    // The main button is the large Return button, fill off.
    const PrimaryButtonStyle& style = page->main->buttonStyle();
    EXPECT_EQ(style.size, ButtonSize::large);
    EXPECT_EQ(style.keycap, QStringLiteral("↵"));
    EXPECT_EQ(style.minWidth, 200);
    EXPECT_FALSE(style.fill);

    // The notch is black where nothing is drawn in it.
    const QImage image = page->scaffold->grab().toImage();
    // grab() works in device pixels, so the logical point (500, 40) inside the notch is scaled by
    // the image's device pixel ratio.
    EXPECT_EQ(image.pixelColor(500 * image.devicePixelRatio(), 40 * image.devicePixelRatio()),
              QColor(Qt::black));
}

TEST(StepScaffold, BackButtonFollowsTheBackActionAndItsTitle) {
    StepScaffoldSlots titled = texts();
    titled.backTitle = QStringLiteral("Quit");
    const auto withoutAction = showPage(titled, false);
    // Without a back action there is no back button, yet the main button still ends at the
    // trailing margin, 936.
    EXPECT_EQ(withoutAction->scaffold->backButton(), nullptr);
    EXPECT_EQ(placed(*withoutAction->scaffold, *withoutAction->main).right() + 1, 1000 - 64);

    const auto untitled = showPage(texts());
    ASSERT_NE(untitled->scaffold->backButton(), nullptr);
    // With no backTitle set, the button reads "Back".
    EXPECT_EQ(untitled->scaffold->backButton()->text(), QStringLiteral("Back"));
    QTest::mouseClick(untitled->scaffold->backButton(), Qt::LeftButton);
    EXPECT_EQ(untitled->backs, 1);

    const auto custom = showPage(titled);
    EXPECT_EQ(custom->scaffold->backButton()->text(), QStringLiteral("Quit"));
}

TEST(StepScaffold, LongParagraphWrapsInsideTheColumn) {
    StepScaffoldSlots content = texts();
    // Thirty repeats are far longer than one line, so the column must grow in height while its
    // width and the panel's position stay the same.
    content.bodyText = QString(QStringLiteral("Words that keep going ")).repeated(30);
    const auto page = showPage(content);
    const QRect column = placed(*page->scaffold, *page->scaffold->leftColumn());
    EXPECT_EQ(column.width(), 360);
    EXPECT_GT(column.height(), 300);
    EXPECT_EQ(placed(*page->scaffold, *page->right).left(), 488);
}

TEST(StepScaffold, ReturnPressesTheVisibleDefaultButtonOnly) {
    RUN_IN_OWN_SERVICES();
    const auto page = showPage(texts());
    DefaultButtonShortcut shortcut(*page->scaffold);
    int presses = 0;
    QObject::connect(page->main, &QAbstractButton::clicked, [&] { ++presses; });
    // current reports the visible, enabled default button of the page.
    EXPECT_EQ(DefaultButtonShortcut::current(*page->scaffold), page->main);

    page->scaffold->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page->scaffold.get()));
    QTest::keyClick(page->scaffold.get(), Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    // Both the main Return key and the keypad Enter key press it.
    QTest::keyClick(page->scaffold.get(), Qt::Key_Enter);
    EXPECT_EQ(presses, 2);

    // Once the main button is disabled, Return does nothing and current reports nullptr.
    page->main->setEnabled(false);
    QTest::keyClick(page->scaffold.get(), Qt::Key_Return);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(DefaultButtonShortcut::current(*page->scaffold), nullptr);
}

TEST(StepScaffold, EveryTextReachesScreenReaders) {
    StepScaffoldSlots content = texts();
    content.flag = QStringLiteral("blocked");
    const auto page = showPage(content);
    QStringList names;
    const auto widgets = page->scaffold->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Widgets without an accessible interface are skipped.
        if (QAccessibleInterface* const accessible =
                QAccessible::queryAccessibleInterface(widget)) {
            names.append(accessible->text(QAccessible::Name));
        }
    }
    // The eyebrow and the flag are upper-cased and joined with " · " into one name.
    EXPECT_TRUE(names.contains(QStringLiteral("MICROPHONE · BLOCKED")));
    // Both title lines form one name, joined by a newline.
    EXPECT_TRUE(names.contains(QStringLiteral("Let it listen.\nOnly when you ask.")));
    EXPECT_TRUE(names.contains(QStringLiteral("A short paragraph.")));
    // The notch's labels are joined with ", ", and the spacer contributes nothing.
    EXPECT_TRUE(names.contains(QStringLiteral("Mic, allowed")));

    // The notch is one element: its parts are not listed apart.
    QAccessibleInterface* const notch =
        QAccessible::queryAccessibleInterface(page->scaffold->notch());
    EXPECT_EQ(notch->role(), QAccessible::StaticText);
    EXPECT_EQ(notch->childCount(), 0);
}

TEST(NumberedList, NumbersItsRowsFromOne) {
    QList<NumberedList::Row> rows;
    for (int i = 0; i < 10; ++i) {
        rows.append({QStringLiteral("Title %1").arg(i), QStringLiteral("Text")});
    }
    NumberedList list(rows);
    QStringList numbers;
    const auto labels = list.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // Keeps only the two-character labels starting with a digit, which are the zero-padded row
        // numbers.
        if (label->text().size() == 2 && label->text().front().isDigit()) {
            numbers.append(label->text());
        }
    }
    EXPECT_EQ(numbers.first(), QStringLiteral("01"));
    EXPECT_EQ(numbers.last(), QStringLiteral("10"));
    EXPECT_EQ(numbers.size(), 10);

    // At the panel's width, each of the ten rows takes at least 64 pixels of height.
    list.resize(448, list.sizeHint().height());
    EXPECT_GE(list.sizeHint().height(), 10 * 64);

    NumberedList empty({});
    // An empty list asks for no height at all.
    EXPECT_EQ(empty.sizeHint().height(), 0);
}

TEST(WaitingLine, ShowsItsTextBesideAPulsingDot) {
    WaitingLine line(QStringLiteral("Waiting for access…"), Palette::amber());
    line.resize(448, line.sizeHint().height());
    line.show();
    EXPECT_EQ(line.text(), QStringLiteral("Waiting for access…"));
    EXPECT_EQ(line.color(), Palette::amber());
    // The line is 16 pixels taller than its label's own size hint.
    EXPECT_EQ(line.sizeHint().height(), 16 + line.findChild<QLabel*>()->sizeHint().height());
}

} // namespace
