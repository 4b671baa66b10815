/*
 * A single status row: a coloured dot hidden from assistive tools, then the text in the secondary
 * text colour at size 13. A stretch follows so both stay at the leading end. The colour is kept in
 * m_color, and text() reads back the label.
 */
#include "shell/WaitingLine.h"

#include "design/AccessibilityHidden.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/StatusDot.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int topPadding = 16;
constexpr int spacing = 8;
constexpr qreal dotSize = 8;
constexpr qreal fontSize = 13;
} // namespace

WaitingLine::WaitingLine(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(text, this))
    , m_color(color) {
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(0, topPadding, 0, 0);
    row->setSpacing(spacing);
    // The text says it all; the dot only colours it.
    auto* const dot = new StatusDot(color, true, dotSize, this);
    hideFromAccessibility(*dot);
    row->addWidget(dot, 0, Qt::AlignVCenter);

    // Plain text format shows markup-like characters in the text literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Geist::font(Geist::Face::regular, fontSize));
    QPalette colours = m_label->palette();
    // Only the label's palette is changed, so the dot and the row keep theirs.
    colours.setColor(QPalette::WindowText, Palette::textSecondary());
    m_label->setPalette(colours);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // The stretch takes all spare width, keeping dot and label together at the leading end.
    row->addStretch(1);
}

QString WaitingLine::text() const {
    return m_label->text();
}
