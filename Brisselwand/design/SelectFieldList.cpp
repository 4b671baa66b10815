#include "design/SelectFieldList.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/SelectFieldBase.h"
#include "design/SymbolIcon.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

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

} // namespace

SelectFieldList::SelectFieldList(SelectFieldBase& field, QWidget* parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::Popup | Qt::FramelessWindowHint)
    , m_field(field) {
    if (!parent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setFont(rowFont());
    resize(sizeHint());
}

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

int SelectFieldList::rowAt(QPoint pos) const {
    for (int i = 0; i < m_field.optionCount(); ++i) {
        if (rowRect(i).contains(pos)) {
            return i;
        }
    }
    return -1;
}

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

void SelectFieldList::mouseReleaseEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0) {
        m_field.choose(row);
    }
}

void SelectFieldList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (isWindow()) {
        emit closed();
    }
}
