/*
 * Draws a select field's options, as a popup or as a child widget, and turns a click on a row into
 * SelectFieldBase::choose. Rows are 32 pixels tall below a 4-pixel margin. rowRect is the one
 * geometry shared by hit testing, painting and the invisible per-row widgets. Check marks and
 * labels are asked of the field at each paint. Each row widget carries its option index in a
 * property, which a once-installed accessibility factory uses to present it as a list item inside
 * a list named after the field.
 */
#include "design/SelectFieldList.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/SelectFieldBase.h"
#include "design/SymbolIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>
#include <mutex>

namespace {

constexpr int listMargin = 4;
constexpr int rowHeight = 32;
constexpr qreal rowMinimumWidth = 180;
constexpr qreal rowSideMargin = 12;
constexpr qreal rowSpacing = 8;
constexpr qreal labelFontSize = 13;
constexpr qreal checkmarkSide = 15; // the canvas of a 10-pixel symbol
constexpr qreal popupCornerRadius = 10;

QFont rowFont() {
    return Geist::font(Geist::Face::regular, labelFontSize);
}

// Marks the invisible widget over each drawn row that stands for it in the accessibility tree;
// its value is the option's index.
constexpr auto optionProperty = "brisselwandSelectOption";

// The list reads as a list named after its field.
class ListAccessible final : public QAccessibleWidget {
public:
    // The list's accessible name is whatever accessible name the caller gave the field.
    explicit ListAccessible(SelectFieldList* list) : QAccessibleWidget(list, QAccessible::List) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<SelectFieldList*>(widget())->field().accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }
};

// A row reads as a list item named by its label, checked while it holds the current value;
// pressing it chooses it, as a click does.
class OptionAccessible final : public QAccessibleWidget {
public:
    explicit OptionAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return field().optionLabel(index());
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.checkable = true;
        state.selected = state.checked = field().isSelected(index());
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            field().choose(index());
        }
    }

private:
    // The option index stored on the row widget when the list built it.
    int index() const { return widget()->property(optionProperty).toInt(); }
    // Row widgets are children of the list, so the list is their parent widget.
    SelectFieldBase& field() const {
        return static_cast<SelectFieldList*>(widget()->parentWidget())->field();
    }
};

// Lists are recognised by class name. Rows need both the option property and a SelectFieldList
// parent, so an unrelated widget with that property is not claimed.
QAccessibleInterface* listFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* const widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("SelectFieldList")) {
        return new ListAccessible(static_cast<SelectFieldList*>(widget));
    }
    if (widget->property(optionProperty).isValid() &&
        qobject_cast<SelectFieldList*>(widget->parentWidget())) {
        return new OptionAccessible(widget);
    }
    return nullptr;
}

} // namespace

// Without a parent the list is a frameless popup window, and its translucent background lets the
// rounded corners show what lies beneath.
SelectFieldList::SelectFieldList(SelectFieldBase& field, QWidget* parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::Popup | Qt::FramelessWindowHint)
    , m_field(field) {
    static std::once_flag accessibility;
    std::call_once(accessibility, [] { QAccessible::installFactory(listFactory); });
    if (!parent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setFont(rowFont());
    for (int i = 0; i < field.optionCount(); ++i) {
        auto* row = new QWidget(this);
        // The row widgets ignore the mouse, so presses and releases reach the list's own handlers.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->setProperty(optionProperty, i);
        m_rows.append(row);
    }
    // open() reads this size to place the popup before showing it.
    resize(sizeHint());
}

// Each row needs 24 + 15 + 8 = 47 pixels plus its label, and the list is never narrower than 180
// or the field's minimum width. The height is 8 + 32 per option, so three options give 104.
QSize SelectFieldList::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal width = std::max(rowMinimumWidth, m_field.minimumFieldWidth());
    for (int i = 0; i < m_field.optionCount(); ++i) {
        const qreal row = 2 * rowSideMargin + checkmarkSide + rowSpacing +
                          metrics.horizontalAdvance(m_field.optionLabel(i));
        width = std::max(width, row);
    }
    return {static_cast<int>(std::ceil(width)), 2 * listMargin + rowHeight * m_field.optionCount()};
}

QRect SelectFieldList::rowRect(int index) const {
    return {0, listMargin + index * rowHeight, width(), rowHeight};
}

// Returns -1 for points in the top or bottom margin or outside the list.
int SelectFieldList::rowAt(QPoint pos) const {
    for (int i = 0; i < m_field.optionCount(); ++i) {
        if (rowRect(i).contains(pos)) {
            return i;
        }
    }
    return -1;
}

// The surface is filled and outlined first, then each row on top. Space for the check mark is kept
// on every row, so labels line up whether or not they are checked.
void SelectFieldList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::roundedRect(QRectF(rect()), popupCornerRadius),
                     Palette::surface());
    painter.strokePath(ContinuousShape::outline(QRectF(rect()), popupCornerRadius),
                       QPen(Palette::hairline(), 1));

    painter.setPen(Palette::text());
    for (int i = 0; i < m_field.optionCount(); ++i) {
        const QRectF row = QRectF(rowRect(i)).adjusted(rowSideMargin, 0, -rowSideMargin, 0);
        const QRectF check(row.left(), row.center().y() - checkmarkSide / 2, checkmarkSide,
                           checkmarkSide);
        if (m_field.isSelected(i)) {
            SymbolIcon::paint(painter,
                              QStyle::visualRect(layoutDirection(), rect(), check.toRect()),
                              QStringLiteral("checkmark"), Palette::text());
        }
        QRectF label = row.adjusted(checkmarkSide + rowSpacing, 0, 0, 0);
        painter.drawText(QStyle::visualRect(layoutDirection(), rect(), label.toRect()),
                         Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                         m_field.optionLabel(i));
    }
}

void SelectFieldList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setGeometry(rowRect(i));
    }
}

// A popup receives presses outside itself and closes on them. Qt would replay such a press to the
// widget beneath; WA_NoMouseReplay stops that when the press lands on the field, so it does not
// reopen the list. Presses inside are accepted, and the choice waits for the release.
void SelectFieldList::mousePressEvent(QMouseEvent* event) {
    if (isWindow() && !rect().contains(event->position().toPoint())) {
        // A press on the field itself closes the list and must not reopen it.
        const QPoint onField = m_field.mapFromGlobal(event->globalPosition().toPoint());
        if (m_field.rect().contains(onField)) {
            setAttribute(Qt::WA_NoMouseReplay);
        }
        close();
        return;
    }
    event->accept();
}

// A release in the margins chooses nothing and leaves the list open.
void SelectFieldList::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0) {
        m_field.choose(row);
    }
}

// Only the popup form reports closing; a list shown as a child widget never emits closed.
void SelectFieldList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (isWindow()) {
        emit closed();
    }
}
