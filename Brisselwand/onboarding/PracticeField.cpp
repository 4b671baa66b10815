/*
 * Styles a QPlainTextEdit as the practice field: transparent text colours over a surface drawn by
 * hand, inner padding through viewport margins, and a fixed height of 136. event() takes over the
 * outer widget's paint to draw the surface and outline. The focus handlers repaint so that the
 * outline follows focus. The Menu key and its keyboard context menu are swallowed whenever the
 * callback says Menu is the hold key.
 */
#include "onboarding/PracticeField.h"

#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "resources/StringTable.h"

#include <QContextMenuEvent>
#include <QPainter>

namespace {

constexpr int padding = 12;
constexpr int fieldHeight = 136;
constexpr qreal cornerRadius = 12;
constexpr qreal focusedOutlineOpacity = 0.4;

} // namespace

PracticeField::PracticeField(std::function<bool()> holdKeyIsMenu, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_holdKeyIsMenu(std::move(holdKeyIsMenu)) {
    setFont(Geist::font(Geist::Face::regular, 16));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Palette::text());
    // Base and Window are transparent so that the viewport lets the painted surface show through.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    setPalette(colours);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // Text starts 12 inside the surface on every side; the document margin is zeroed so that it
    // adds nothing more.
    setViewportMargins(padding, padding, padding, padding);
    document()->setDocumentMargin(0);
    setFixedHeight(fieldHeight);
    // Tab moves focus instead of inserting a tab character.
    setTabChangesFocus(true);
    setAccessibleName(StringTable::localized("Practice field"));
}

QSize PracticeField::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), fieldHeight};
}

// Paint events for the outer widget are handled here and not forwarded, so the base frame painting
// never runs; the viewport gets its own paint events and draws the text on top.
bool PracticeField::event(QEvent* event) {
    if (event->type() != QEvent::Paint) {
        return QPlainTextEdit::event(event);
    }
    // The field's own surface, around the text's viewport; the text paints over it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.fillPath(ContinuousShape::roundedRect(box, cornerRadius), Palette::surface());
    painter.setPen(
        QPen(hasFocus() ? withOpacity(Qt::white, focusedOutlineOpacity) : Palette::border(), 1));
    painter.drawPath(ContinuousShape::outline(box, cornerRadius));
    return true;
}

// update() repaints the outer widget so that the outline switches between the border colour and 40
// % white.
void PracticeField::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    update();
}

void PracticeField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    update();
}

void PracticeField::contextMenuEvent(QContextMenuEvent* event) {
    // Only keyboard-triggered menus are suppressed; a right-click still opens the menu.
    if (event->reason() == QContextMenuEvent::Keyboard && m_holdKeyIsMenu()) {
        event->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(event);
}

void PracticeField::keyPressEvent(QKeyEvent* event) {
    // The callback is asked on each press, so a new hold key chosen in settings takes effect
    // without rebuilding the field.
    if (event->key() == Qt::Key_Menu && m_holdKeyIsMenu()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
