/*
 * Paints a still picture of the app's row in the desktop's accessibility list, sized to a fixed
 * height. The constructor adds a capsule glyph as a child widget, hides the whole widget from
 * screen readers and lets mouse events pass through to what lies beneath. resizeEvent keeps the
 * glyph centred in the row. paintEvent draws the rounded row, the switch and the optional tag,
 * then the name in whatever width is left between the glyph and them. The widget is taller than
 * the painted row; the extra strip below stays empty.
 */
#include "onboarding/AccessibilitySettingsMock.h"

#include "design/AccessibilityHidden.h"
#include "design/CapsuleGlyph.h"
#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "resources/StringTable.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr int rowHeight = 48;
constexpr int bottomPadding = 24;
constexpr qreal sidePadding = 16;
constexpr qreal spacing = 12;
constexpr qreal cornerRadius = 10;
constexpr qreal hairlineWidth = 1;
constexpr QSizeF switchSize{32, 20};
constexpr qreal knobSize = 16;
constexpr qreal knobInset = 2;

QFont nameFont() {
    return Geist::font(Geist::Face::medium, 14);
}

QFont tagFont() {
    return Geist::font(Geist::Face::monoRegular, 11, 0.6);
}

} // namespace

AccessibilitySettingsMock::AccessibilitySettingsMock(AccessibilityState state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_glyph(new CapsuleGlyph(Palette::text(), this)) {
    hideFromAccessibility(*this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 48 + 24 = 72 pixels in all. Only the top 48 are painted; the bottom 24 stay blank.
    setFixedHeight(rowHeight + bottomPadding);
}

QSize AccessibilitySettingsMock::sizeHint() const {
    return {448, rowHeight + bottomPadding};
}

void AccessibilitySettingsMock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The glyph is centred on the 48-pixel row, not on the whole widget. For example, a glyph 20
    // pixels high goes at y = (48 − 20) / 2 = 14.
    m_glyph->move(static_cast<int>(sidePadding), (rowHeight - m_glyph->height()) / 2);
}

void AccessibilitySettingsMock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row(0, 0, width(), rowHeight);
    painter.fillPath(ContinuousShape::roundedRect(row, cornerRadius), Palette::surface());
    painter.strokePath(ContinuousShape::outline(row, cornerRadius, hairlineWidth),
                       QPen(Palette::hairline(), hairlineWidth));

    // The switch at the trailing end, the tag before it, the name after the glyph.
    const QRectF track(row.right() - sidePadding - switchSize.width(),
                       row.center().y() - switchSize.height() / 2, switchSize.width(),
                       switchSize.height());
    // The switch is drawn on for both granted and stale. Only missing draws it off, which matches
    // the real list, where a stale entry still shows its switch on.
    const bool on = m_state != AccessibilityState::missing;
    painter.fillPath(ContinuousShape::capsule(track), on ? Palette::text() : Palette::border());
    // With a 32-wide track, an on knob starts 2 + 16 = 18 pixels before the track's right edge,
    // which is 14 pixels from its left edge. An off knob starts 2 pixels in from the left.
    const qreal knobX = on ? track.right() - knobInset - knobSize : track.left() + knobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? Palette::background() : QColor(Qt::white));
    painter.drawEllipse(QRectF(knobX, track.center().y() - knobSize / 2, knobSize, knobSize));

    // trailing is the right edge of the space still free for text. It starts 12 pixels before the
    // switch and moves left past the tag and a further gap when the tag is drawn.
    qreal trailing = track.left() - spacing;
    if (m_state == AccessibilityState::stale) {
        const QString tag = StringTable::localized("old copy").toUpper();
        painter.setFont(tagFont());
        const qreal tagWidth = QFontMetricsF(tagFont()).horizontalAdvance(tag);
        painter.setPen(Palette::amber());
        painter.drawText(QRectF(trailing - tagWidth, row.top(), tagWidth, row.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, tag);
        trailing -= tagWidth + spacing;
    }

    const qreal nameLeft = sidePadding + m_glyph->width() + spacing;
    painter.setFont(nameFont());
    painter.setPen(Palette::text());
    // The width is floored at zero, so a very narrow widget gives an empty name box rather than a
    // negative one. The name is then elided with a trailing ellipsis to fit.
    const QRectF nameBox(nameLeft, row.top(), std::max(0.0, trailing - nameLeft), row.height());
    painter.drawText(
        nameBox, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(nameFont())
            .elidedText(StringTable::localized("Brisselwand"), Qt::ElideRight, nameBox.width()));
}
