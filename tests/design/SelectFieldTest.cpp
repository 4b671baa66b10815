/*
 * Exercises SelectField, a templated picker bound to a getter and a setter. Its label and checked
 * rows follow the owner's value, and a click opens a SelectFieldList popup below it. Choosing a
 * row writes through the setter once and closes the popup. The field's width follows the current
 * label between a minimum and a maximum, and Owner holds the value and counts writes. PickerRow
 * puts a field at the end of a stretched row, so a field whose choice changed can be compared
 * pixel by pixel with one made fresh with that choice.
 */
#include "design/SelectField.h"

#include "Rendering.h"
#include "design/Palette.h"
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

    // Builds a field that reads and writes this owner's value, with width limits 148 and 220; the
    // lambdas capture this, so the owner must outlive the field.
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

// Two options share the value de, so the rules for duplicate values can be checked.
const std::vector<SelectField<QString>::Option> languages{
    {"en", "English"}, {"de", "German"}, {"fr", "French"}, {"de", "Deutsch"}};

} // namespace

TEST(SelectField, ShowsTheFirstMatchingLabelAndChecksEveryMatch) {
    Owner owner;
    const auto field = owner.field(languages);
    // With value de, the first match, German at index 1, gives the label, while both matching
    // rows, 1 and 3, are checked.
    EXPECT_EQ(field->currentLabel(), QStringLiteral("German"));
    EXPECT_TRUE(field->isSelected(1));
    EXPECT_TRUE(field->isSelected(3));
    EXPECT_FALSE(field->isSelected(0));
    owner.value = QStringLiteral("xx");
    // A value without an option, and a field without any options, both show an empty label.
    EXPECT_EQ(field->currentLabel(), QString());
    EXPECT_EQ(owner.field({})->currentLabel(), QString());
}

TEST(SelectField, ChoosingARowWritesTheValueOnceAndCloses) {
    Owner owner;
    QWidget window;
    auto field = owner.field(languages);
    // The unique_ptr owns the field; it is detached from the window at the end so that only the
    // unique_ptr deletes it.
    field->setParent(&window);
    field->move(10, 10);
    field->resize(field->sizeHint());
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy openChanged(field.get(), &SelectFieldBase::openChanged);
    // A click near the field's top-left corner opens the list.
    QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(field->isOpen());
    SelectFieldList* list = field->list();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // The popup is its own window, placed at or below the field's bottom edge in screen
    // coordinates and at least 180 wide.
    EXPECT_GE(list->y(), field->mapToGlobal(QPoint(0, field->height())).y());
    EXPECT_GE(list->width(), 180);

    // Row 2 is French.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(2).center());
    EXPECT_EQ(owner.value, QStringLiteral("fr"));
    EXPECT_EQ(owner.writes, 1);
    EXPECT_FALSE(field->isOpen());
    // Opening and closing each emit openChanged, so one round trip gives two signals.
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
    // The setter deletes the field while the click is still being handled; QPointer becomes null
    // once the object is destroyed, which the test checks.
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
    // Runs any deletions deferred during the click before the window goes out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SelectField, SizesFollowTheButtonSizesAndTheWidthLimits) {
    Owner owner;
    // The small and large button sizes give hint heights of 28 and 48.
    EXPECT_EQ(owner.field(languages, ButtonSize::small)->sizeHint().height(), 28);
    EXPECT_EQ(owner.field(languages, ButtonSize::large)->sizeHint().height(), 48);

    QWidget wide;
    auto* layout = new QHBoxLayout(&wide);
    auto field = owner.field(languages);
    layout->addWidget(field.get());
    wide.resize(800, 60);
    layout->activate();
    // In an 800 wide layout the field stops at its maximum width of 220.
    EXPECT_EQ(field->width(), 220);
    field->setParent(nullptr);

    // A long label gives the list a wider row instead of being cut.
    auto longField = owner.field({{"x", QStringLiteral("A very long label ").repeated(4)}});
    // The list is built straight from the long field; its hint exceeds the field's maximum of 220.
    EXPECT_GT(SelectFieldList(*longField, &wide).sizeHint().width(), 220);
}

// A picker row: the field at the trailing end, the free space before it.
struct PickerRow {
    // The released pointer is added to the layout, which parents the field to row, so the row then
    // deletes it.
    explicit PickerRow(std::unique_ptr<SelectField<QString>> made) : field(made.release()) {
        auto* layout = new QHBoxLayout(&row);
        layout->addStretch(1);
        layout->addWidget(field);
        row.resize(400, 60);
        row.show();
    }
    // Runs the event loop three times, so layout updates that trigger further updates have time to
    // finish.
    void settle() const {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::processEvents();
        }
    }
    QImage rendered() const { return renderOver(*field, Palette::background()); }

    QWidget row;
    SelectField<QString>* field;
};

// However the choice changes, the field then looks as one made with the new choice: as wide as
// its label needs within its limits.
TEST(SelectField, TakesTheWidthOfEachNewChoice) {
    const std::vector<SelectField<QString>::Option> options{
        {"ru", "Russian"}, {"auto", "Detect automatically"}, {"long", QString(60, u'w')}};
    struct Change {
        const char* how;
        std::function<void(Owner&, SelectFieldBase&, int option)> apply;
    };
    // The value changes either through a click in the popup, or by the owner setting it and
    // calling showSelection.
    const Change changes[] = {
        {"chosen in the list",
         [](Owner&, SelectFieldBase& field, int option) {
             QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 5));
             ASSERT_TRUE(field.isOpen());
             QTest::mouseClick(field.list(), Qt::LeftButton, {},
                               field.list()->rowRect(option).center());
         }},
        {"changed elsewhere",
         [&options](Owner& owner, SelectFieldBase& field, int option) {
             owner.value = options.at(static_cast<std::size_t>(option)).first;
             // A change made outside the field is shown only once showSelection is called.
             field.showSelection();
         }},
    };
    for (const Change& change : changes) {
        Owner owner;
        owner.value = QStringLiteral("ru");
        PickerRow picker(owner.field(options, ButtonSize::small));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker.row));
        EXPECT_EQ(picker.field->width(), 148);

        // Wider, as wide as it may be, and back to its least width.
        QList<int> widths;
        // Option 1 widens the field, option 2 takes it to the 220 limit and option 0 brings it
        // back to 148.
        for (const int option : {1, 2, 0}) {
            change.apply(owner, *picker.field, option);
            picker.settle();
            ASSERT_EQ(owner.value, options.at(static_cast<std::size_t>(option)).first);
            Owner fresh;
            fresh.value = owner.value;
            // A field built fresh for the same value is the reference, and the changed field must
            // match its width and rendered pixels exactly.
            const PickerRow made(fresh.field(options, ButtonSize::small));
            made.settle();
            EXPECT_EQ(picker.field->width(), made.field->width())
                << change.how << ": " << owner.value.toStdString();
            EXPECT_EQ(picker.rendered(), made.rendered())
                << change.how << ": " << owner.value.toStdString();
            widths << picker.field->width();
        }
        EXPECT_GT(widths[0], 148) << change.how;
        EXPECT_EQ(widths.mid(1), (QList<int>{220, 148})) << change.how;
    }
}

TEST(SelectFieldDeathTest, MinimumWidthAboveMaximumIsAProgrammingError) {
    // The threadsafe style runs the dying statement in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A minimum of 300 over a maximum of 200 must abort with a message containing minimum width.
    EXPECT_DEATH(SelectField<int>(
                     {{1, "One"}}, [] { return 1; }, [](const int&) {}, 300, 200),
                 "minimum width");
}
