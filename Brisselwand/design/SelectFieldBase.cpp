/*
 * Implements the select field: a button that shows the current choice's label and a chevron, and
 * opens or closes a SelectFieldList popup on each click. Subclasses answer isSelected and
 * writeSelection, and the label, width and accessibility description are worked out from those at
 * every call. The popup is held through a QPointer that is cleared when the list emits closed.
 * choose writes the value, then closes the popup and resizes to the new label, unless the write
 * destroyed the field. An accessibility factory installed once per process presents the field as a
 * combo box.
 */
#include "design/SelectFieldBase.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/SelectFieldList.h"
#include "design/SymbolIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <cmath>
#include <mutex>

namespace {

constexpr qreal contentSpacing = 8;
constexpr qreal chevronSide = 16; // the canvas of a 10-pixel symbol
constexpr int listGap = 6;

struct FieldMetrics {
    qreal fontSize;
    qreal sideMargin;
};

// Small fields use a 12-point font and 10-pixel side margins; every other size uses 13 and 12.
FieldMetrics fieldMetrics(ButtonSize size) {
    return size == ButtonSize::small ? FieldMetrics{12, 10} : FieldMetrics{13, 12};
}

// The default infinite maximum becomes QWIDGETSIZE_MAX; a finite one is floored, so 240.7 becomes
// 240.
int widthLimit(qreal width) {
    return std::isfinite(width) ? static_cast<int>(std::floor(width)) : QWIDGETSIZE_MAX;
}

// Screen readers meet the field as a combo box: its name says what it chooses (the caller's
// accessible name), its description is the current choice, and pressing it opens or closes
// the list, as a click does.
class SelectFieldAccessible final : public QAccessibleWidget {
public:
    explicit SelectFieldAccessible(SelectFieldBase* field)
        : QAccessibleWidget(field, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description || kind == QAccessible::Value) {
            return field()->currentLabel();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = field()->isOpen();
        state.collapsed = !field()->isOpen();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            field()->click();
        }
    }

private:
    // widget() is the field this interface was created for.
    SelectFieldBase* field() const { return static_cast<SelectFieldBase*>(widget()); }
};

// SelectField<Value> has no Q_OBJECT of its own, so every field reports the class name
// SelectFieldBase. Returning nullptr leaves other objects to other factories.
QAccessibleInterface* selectFieldFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("SelectFieldBase") && object && object->isWidgetType()) {
        return new SelectFieldAccessible(static_cast<SelectFieldBase*>(object));
    }
    return nullptr;
}

} // namespace

SelectFieldBase::SelectFieldBase(QStringList labels, qreal minWidth, qreal maxWidth,
                                 ButtonSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_labels(std::move(labels))
    , m_minWidth(minWidth)
    , m_size(size) {
    // One factory serves every field, so it is installed only the first time any field is built.
    static std::once_flag accessibility;
    std::call_once(accessibility, [] { QAccessible::installFactory(selectFieldFactory); });
    if (minWidth > maxWidth) {
        qFatal("SelectField: minimum width %g exceeds maximum width %g", minWidth, maxWidth);
    }
    setFont(Geist::font(Geist::Face::regular, fieldMetrics(size).fontSize));
    // The minimum is rounded up and the maximum raised to at least that minimum: a 100.4 minimum
    // and 100.6 maximum give 101 and 101.
    setMinimumWidth(static_cast<int>(std::ceil(minWidth)));
    setMaximumWidth(std::max(minimumWidth(), widthLimit(maxWidth)));
    setFixedHeight(static_cast<int>(buttonMetrics(size).height));
    // Expanding lets layouts widen the field, but only within the minimum and maximum set above.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &SelectFieldBase::toggleOpen);
}

SelectFieldBase::~SelectFieldBase() {
    // The list may be the one handling the click that led here: let it finish first.
    if (m_list) {
        // Disconnecting keeps the list's closed signal from reaching this dying field. Hiding
        // removes the popup at once, even though deletion waits for the event loop.
        m_list->disconnect(this);
        m_list->hide();
        m_list->deleteLater();
    }
}

// Asks the subclass about each option in order, so the first match wins when several hold the
// value.
QString SelectFieldBase::currentLabel() const {
    for (int i = 0; i < optionCount(); ++i) {
        if (isSelected(i)) {
            return m_labels.at(i);
        }
    }
    return {};
}

void SelectFieldBase::choose(int index) {
    // writeSelection runs the caller's setter, which may delete this field; the QPointer detects
    // that.
    const QPointer<SelectFieldBase> alive(this);
    writeSelection(index);
    if (alive) { // the caller may have replaced the field in response to the new value
        close();
        showSelection();
    }
}

void SelectFieldBase::showSelection() {
    // The width follows the label, so the layout has to ask for the size again.
    updateGeometry();
    update();
    // The description is the current label, so accessibility clients are told only while one is
    // active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QSize SelectFieldBase::sizeHint() const {
    const qreal label = QFontMetricsF(font()).horizontalAdvance(currentLabel());
    // Example: a medium field with a 60-wide label wants 12 + 60 + 8 + 16 + 12 = 108 pixels, then
    // clamped to the minimum and maximum.
    const qreal natural =
        2 * fieldMetrics(m_size).sideMargin + label + contentSpacing + chevronSide;
    const int width =
        std::clamp(static_cast<int>(std::ceil(natural)), minimumWidth(), maximumWidth());
    return {width, static_cast<int>(buttonMetrics(m_size).height)};
}

// Layouts may shrink the field to its minimum width, never below it.
QSize SelectFieldBase::minimumSizeHint() const {
    return {minimumWidth(), static_cast<int>(buttonMetrics(m_size).height)};
}

void SelectFieldBase::toggleOpen() {
    if (isOpen()) {
        close();
    } else {
        open();
    }
}

// A new list is built on each open and deletes itself when closed. The handler guards on m_list,
// so a second closed signal does nothing.
void SelectFieldBase::open() {
    auto* list = new SelectFieldList(*this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setLayoutDirection(layoutDirection());
    connect(list, &SelectFieldList::closed, this, [this] {
        if (m_list) {
            m_list->deleteLater();
            m_list.clear();
            emit openChanged(false);
        }
    });
    m_list = list;

    // Placed 6 pixels below the field, with its leading edge aligned to the field's: the left
    // edge, or the right in right-to-left layouts.
    QPoint at =
        mapToGlobal(QPoint(isRightToLeft() ? width() - list->width() : 0, height() + listGap));
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // If the list would pass the bottom of the available area, it goes 6 pixels above the
        // field instead.
        if (at.y() + list->height() > available.bottom()) {
            at.setY(mapToGlobal(QPoint(0, 0)).y() - listGap - list->height());
        }
        // A long list that fits neither below nor above the field (a field near a panel at the
        // bottom) covers the field rather than leave the screen.
        at.setY(std::clamp(at.y(), available.top(),
                           std::max(available.top(), available.bottom() + 1 - list->height())));
        // Kept inside the available area horizontally; when the list is wider than the screen it
        // starts at the left edge.
        at.setX(std::clamp(at.x(), available.left(),
                           std::max(available.left(), available.right() - list->width())));
    }
    list->move(at);
    list->show();
    emit openChanged(true);
}

// Closing the popup hides it, and its hideEvent emits closed, which clears m_list.
void SelectFieldBase::close() {
    if (m_list) {
        m_list->close();
    }
}

// The chevron sits at the trailing end of the padded content. The label takes the rest, less 8
// pixels, and is elided on the right. Both are mirrored for right-to-left layouts, and the outline
// is stroked last, on top.
void SelectFieldBase::paintEvent(QPaintEvent*) {
    const ButtonMetrics box = buttonMetrics(m_size);
    const FieldMetrics field = fieldMetrics(m_size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF content = QRectF(rect()).adjusted(field.sideMargin, 0, -field.sideMargin, 0);
    const QRectF chevron(content.right() - chevronSide, content.center().y() - chevronSide / 2,
                         chevronSide, chevronSide);
    SymbolIcon::paint(painter, QStyle::visualRect(layoutDirection(), rect(), chevron.toRect()),
                      QStringLiteral("chevron.down"), Palette::textSecondary());

    QRectF label = content.adjusted(0, 0, -(chevronSide + contentSpacing), 0);
    painter.setPen(Palette::text());
    const QString text =
        QFontMetricsF(font()).elidedText(currentLabel(), Qt::ElideRight, label.width());
    painter.drawText(QStyle::visualRect(layoutDirection(), rect(), label.toRect()),
                     Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, text);

    painter.strokePath(ContinuousShape::outline(QRectF(rect()), box.cornerRadius),
                       QPen(Palette::border(), 1));
}
