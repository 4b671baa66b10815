#include "design/SelectField.h"

#include "design/SelectFieldList.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A caller that owns the value and counts the writes.
struct Owner {
    QString value = QStringLiteral("de");
    int writes = 0;

    std::unique_ptr<SelectField<QString>> field(std::vector<SelectField<QString>::Option> options,
                                                ButtonSize size = ButtonSize::medium) {
        return std::make_unique<SelectField<QString>>(
            std::move(options), [this] { return value; },
            [this](const QString& chosen) {
                value = chosen;
                ++writes;
            },
            148, 220, size);
    }
};

const std::vector<SelectField<QString>::Option> languages{
    {"en", "English"}, {"de", "German"}, {"fr", "French"}, {"de", "Deutsch"}};

} // namespace

TEST(SelectField, ShowsTheFirstMatchingLabelAndChecksEveryMatch) {
    Owner owner;
    const auto field = owner.field(languages);
    EXPECT_EQ(field->currentLabel(), QStringLiteral("German"));
    EXPECT_TRUE(field->isSelected(1));
    EXPECT_TRUE(field->isSelected(3));
    EXPECT_FALSE(field->isSelected(0));
    owner.value = QStringLiteral("xx");
    EXPECT_EQ(field->currentLabel(), QString());
    EXPECT_EQ(owner.field({})->currentLabel(), QString());
}

TEST(SelectField, ChoosingARowWritesTheValueOnceAndCloses) {
    Owner owner;
    QWidget window;
    auto field = owner.field(languages);
    field->setParent(&window);
    field->move(10, 10);
    field->resize(field->sizeHint());
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy openChanged(field.get(), &SelectFieldBase::openChanged);
    QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(field->isOpen());
    SelectFieldList* list = field->list();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    EXPECT_GE(list->y(), field->mapToGlobal(QPoint(0, field->height())).y());
    EXPECT_GE(list->width(), 180);

    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(2).center());
    EXPECT_EQ(owner.value, QStringLiteral("fr"));
    EXPECT_EQ(owner.writes, 1);
    EXPECT_FALSE(field->isOpen());
    EXPECT_EQ(openChanged.count(), 2);
    EXPECT_EQ(field->currentLabel(), QStringLiteral("French"));

    // Choosing the row that is already selected writes the same value again.
    QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(field->isOpen());
    QTest::mouseClick(field->list(), Qt::LeftButton, {}, field->list()->rowRect(2).center());
    EXPECT_EQ(owner.writes, 2);
    EXPECT_FALSE(field->isOpen());
    field->setParent(nullptr);
}

// A caller may tear the field down as soon as the value changes (a screen moving on, say).
TEST(SelectField, ACallerMayDeleteTheFieldWhenTheValueIsWritten) {
    QWidget window;
    window.resize(300, 100);
    QPointer<SelectField<int>> field = new SelectField<int>(
        {{1, "One"}, {2, "Two"}}, [] { return 1; }, [&field](const int&) { delete field; }, 148,
        220, ButtonSize::medium, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(field->isOpen());
    SelectFieldList* list = field->list();
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
    EXPECT_TRUE(field.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SelectField, SizesFollowTheButtonSizesAndTheWidthLimits) {
    Owner owner;
    EXPECT_EQ(owner.field(languages, ButtonSize::small)->sizeHint().height(), 28);
    EXPECT_EQ(owner.field(languages, ButtonSize::large)->sizeHint().height(), 48);

    QWidget wide;
    auto* layout = new QHBoxLayout(&wide);
    auto field = owner.field(languages);
    layout->addWidget(field.get());
    wide.resize(800, 60);
    layout->activate();
    EXPECT_EQ(field->width(), 220);
    field->setParent(nullptr);

    // A long label gives the list a wider row instead of being cut.
    auto longField = owner.field({{"x", QStringLiteral("A very long label ").repeated(4)}});
    EXPECT_GT(SelectFieldList(*longField, &wide).sizeHint().width(), 220);
}

TEST(SelectFieldDeathTest, MinimumWidthAboveMaximumIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SelectField<int>(
                     {{1, "One"}}, [] { return 1; }, [](const int&) {}, 300, 200),
                 "minimum width");
}
