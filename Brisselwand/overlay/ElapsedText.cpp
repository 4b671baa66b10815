/*
 * Paints the minutes and seconds since m_start. text() measures up to the clock's current time,
 * or, for a frozen instance, up to the time captured when the widget was shown. While visible,
 * ticks are scheduled on the OverlayClock at whole-second boundaries. Each tick recomputes the
 * text, repaints only when it changed, and updates the geometry when its length changes, as from
 * "9:59" to "10:00". Hiding the widget drops the pending tick.
 */
#include "overlay/ElapsedText.h"

#include "design/Geist.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr qreal fontSize = 13;

QFont elapsedFont() {
    return Geist::font(Geist::Face::monoRegular, fontSize);
}

} // namespace

ElapsedText::ElapsedText(QDateTime start, bool frozen, QWidget* parent, OverlayClock& clock)
    : QWidget(parent)
    , m_start(std::move(start))
    , m_frozen(frozen)
    , m_clock(clock)
    , m_frozenAt(clock.now()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // sizeHint and paintEvent use this cached text, not the live clock, so the size and the
    // drawing always match.
    m_shownText = text();
}

ElapsedText::~ElapsedText() = default;

// The first tick happens right away; a visible widget also gets a new pending tick that replaces
// the old one.
void ElapsedText::setStart(const QDateTime& start) {
    if (start == m_start) {
        return;
    }
    m_start = start;
    tick();
    if (isVisible()) {
        scheduleTick();
    }
}

QString ElapsedText::text() const {
    return format(m_start, m_frozen ? m_frozenAt : m_clock.now());
}

QString ElapsedText::format(const QDateTime& start, const QDateTime& reference) {
    // 65,400 ms gives 65 s, which reads "1:05". Minutes are not capped, so 3725 s reads "62:05",
    // and a negative span is clamped to "0:00".
    const qint64 seconds = std::max<qint64>(start.msecsTo(reference) / 1000, 0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QSize ElapsedText::sizeHint() const {
    const QFontMetricsF metrics(elapsedFont());
    // toSize rounds, so the extra pixel keeps a width rounded down from clipping the last glyph.
    return QSizeF(metrics.horizontalAdvance(m_shownText), metrics.height()).toSize() + QSize(1, 0);
}

void ElapsedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(elapsedFont());
    painter.setPen(Palette::text());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_shownText);
}

void ElapsedText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A frozen instance takes its value at this moment.
    m_frozenAt = m_clock.now();
    tick();
    scheduleTick();
}

void ElapsedText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_nextTick.reset();
}

void ElapsedText::scheduleTick() {
    // The next tick falls on the next whole second after the start.
    const qint64 elapsed = m_start.msecsTo(m_clock.now());
    // Adding 1000 before the second modulo keeps the result between 0 and 999 even when the start
    // is in the future. With 1250 ms elapsed the delay is 0.75 s; with −300 ms it is 0.3 s.
    const qint64 intoSecond = ((elapsed % 1000) + 1000) % 1000;
    const double delay = static_cast<double>(1000 - intoSecond) / 1000.0;
    m_nextTick = m_clock.schedule(delay, [this] {
        tick();
        scheduleTick();
    });
}

void ElapsedText::tick() {
    const QString current = text();
    if (current == m_shownText) {
        return;
    }
    // The font is monospaced, so comparing lengths is enough to detect a change in width.
    const bool widthChanged = current.size() != m_shownText.size();
    m_shownText = current;
    if (widthChanged) {
        updateGeometry();
    }
    update();
}
