/*
 * Draws the overlay's black outline and keeps one row for the current content case, plus an
 * outgoing row while a new case fades in. Model signals drive it: a content change springs from
 * the displayed frame and radius to the target, a geometry change snaps to the target and rebuilds
 * the row, and a shake tick starts a 0.35 s slide. A 16 ms timer calls refresh, which derives
 * every value from the clock and the stored start moments. It stops once no start is pending, so
 * what is shown depends on elapsed time, not on how many frames ran.
 */
#include "overlay/NotchView.h"

#include "overlay/DoneRow.h"
#include "overlay/MessageRow.h"
#include "overlay/NotchRow.h"
#include "overlay/NotchShape.h"
#include "overlay/OverlayClock.h"
#include "overlay/RecordingRow.h"
#include "overlay/ReferenceDate.h"
#include "overlay/ShakeEffect.h"
#include "overlay/Spring.h"
#include "overlay/TranscribingRow.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <algorithm>

namespace {

constexpr double shoulder = 12;
constexpr double wideRadius = 24;
constexpr double notchedRadius = 14;
constexpr double plainRadius = 17;
constexpr double shakeSeconds = 0.35;
constexpr int frameIntervalMilliseconds = 16;
constexpr Spring contentSpring{0.35, 0.8};

double mix(double from, double to, double progress) {
    return from + (to - from) * progress;
}

// Fades a row; a row at full opacity draws without an effect.
void setOpacity(QWidget* row, double opacity) {
    // At full opacity the effect is removed, so a settled row draws directly instead of through
    // the effect.
    if (opacity >= 1) {
        row->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    if (!effect) {
        // setGraphicsEffect replaces, and deletes, any effect of another kind the row had.
        effect = new QGraphicsOpacityEffect(row);
        row->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(opacity, 0.0));
}

} // namespace

NotchView::NotchView(NotchModel& model, OverlayClock& clock, std::function<void()> onTapRecording,
                     std::function<void(NotchAction)> onAction, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_clock(clock)
    , m_onTapRecording(std::move(onTapRecording))
    , m_onAction(std::move(onAction)) {
    // With from and to equal, nothing animates until the first content change.
    m_from = m_to = targetShape();
    m_frameTimer.setInterval(frameIntervalMilliseconds);
    connect(&m_frameTimer, &QTimer::timeout, this, &NotchView::refresh);
    connect(&m_model, &NotchModel::contentChanged, this, &NotchView::contentChanged);
    connect(&m_model, &NotchModel::geometryChanged, this, &NotchView::geometryChanged);
    connect(&m_model, &NotchModel::shakeTickChanged, this, &NotchView::shakeTickChanged);
    // The initial content may be hidden, in which case makeRow returns null and there is no row.
    replaceRow(m_model.content());
}

NotchView::~NotchView() = default;

// The two cases with a row below the band get the wide radius; band-only cases depend on whether
// there is a notch.
double NotchView::cornerRadius(const NotchContent& content, const NotchGeometry& geometry) {
    if (content.is<NotchContent::Done>() || content.is<NotchContent::Message>()) {
        return wideRadius;
    }
    return geometry.hasNotch ? notchedRadius : plainRadius;
}

NotchView::Shape NotchView::targetShape() const {
    const QSizeF body = m_model.panelSize();
    // The outline's frame is the body plus a shoulder on each side, so a body 432 wide gives a
    // frame 456 wide.
    return {QSizeF(body.width() + 2 * shoulder, body.height()),
            cornerRadius(m_model.content(), m_model.geometry())};
}

double NotchView::secondsSince(const QDateTime& moment) const {
    return secondsBetween(moment, m_clock.now());
}

double NotchView::springProgress() const {
    // With no transition running, progress is 1, so the displayed values equal m_to.
    return m_transitionStart.isValid() ? contentSpring.value(secondsSince(m_transitionStart)) : 1;
}

QSizeF NotchView::displayedFrameSize() const {
    const double progress = springProgress();
    return {mix(m_from.frame.width(), m_to.frame.width(), progress),
            mix(m_from.frame.height(), m_to.frame.height(), progress)};
}

double NotchView::displayedRadius() const {
    return mix(m_from.radius, m_to.radius, springProgress());
}

QPainterPath NotchView::outline() const {
    const QSizeF frame = displayedFrameSize();
    // Centred horizontally, with its top at 0 against the screen's edge: a view 480 wide and a
    // frame 456 wide give x = 12.
    const QRectF rect((width() - frame.width()) / 2, 0, frame.width(), frame.height());
    return NotchShape{shoulder, displayedRadius()}.path(rect);
}

double NotchView::shakeValue() const {
    // With no shake running, the value rests at the last target tick.
    if (!m_shakeStart.isValid()) {
        return m_shakeTo;
    }
    // Moves linearly from the value at the last bump to the new tick over 0.35 s. A bump during a
    // shake starts from the in-between value, so the view does not jump.
    return mix(m_shakeFrom, m_shakeTo, std::min(secondsSince(m_shakeStart) / shakeSeconds, 1.0));
}

void NotchView::contentChanged() {
    const NotchContent& content = m_model.content();
    if (content.is<NotchContent::Hidden>()) {
        // Hiding is immediate: no fade, no shrinking body.
        dropRows();
        m_from = m_to = targetShape();
        m_transitionStart = {};
        update();
        emit outlineChanged();
        return;
    }
    // index() compares only the variant's case, so two Message contents share one MessageRow. Only
    // a new row restarts the fade.
    if (m_row && m_rowCase == content.value.index()) {
        // The same case keeps its row, and the row's parts keep their state.
        m_row->apply(content);
    } else {
        replaceRow(content);
        m_fadeStart = m_clock.now();
    }
    // from is read from what is displayed now, before m_transitionStart is replaced, so an
    // interrupted animation continues from its present size instead of jumping.
    m_from = {displayedFrameSize(), displayedRadius()};
    m_to = targetShape();
    m_transitionStart = m_clock.now();
    // The row takes its final size at once; only the black outline springs.
    placeRows();
    refresh();
    startFrameTimer();
}

void NotchView::geometryChanged() {
    // A new screen's geometry is taken at once; only the content's change animates. The row's
    // insets and its space for the camera notch depend on the geometry, so it is built anew.
    m_from = m_to = targetShape();
    m_transitionStart = {};
    if (m_row) {
        // dropRows clears m_row first, so replaceRow keeps no outgoing row, and with no fade start
        // the new row appears at full opacity.
        dropRows();
        replaceRow(m_model.content());
    }
    placeRows();
    refresh();
}

void NotchView::shakeTickChanged() {
    m_shakeFrom = shakeValue();
    // The target is the tick count itself, so each bump moves the target one step further.
    m_shakeTo = static_cast<double>(m_model.shakeTick());
    m_shakeStart = m_clock.now();
    startFrameTimer();
}

void NotchView::discard(QWidget* row) {
    // The row may be the one whose button or click is being handled right now.
    if (row) {
        // hide removes the row from view at once, and deleteLater lets the running handler return
        // before the row is deleted.
        row->hide();
        row->deleteLater();
    }
}

void NotchView::dropRows() {
    discard(m_outgoingRow);
    discard(m_row);
    m_outgoingRow = nullptr;
    m_row = nullptr;
    m_fadeStart = {};
}

void NotchView::replaceRow(const NotchContent& content) {
    // Only one outgoing row is kept: a third case arriving during a fade discards the older row at
    // once.
    discard(m_outgoingRow);
    m_outgoingRow = m_row;
    m_row = makeRow(content);
    m_rowCase = content.value.index();
    if (m_row) {
        m_row->show();
    }
}

void NotchView::placeRows() {
    if (!m_row) {
        return;
    }
    const QSizeF body = m_model.panelSize();
    const int frameWidth = qRound(body.width() + 2 * shoulder);
    // Centres the frame in the view and skips the left shoulder, so the row covers the body only.
    const int x = (width() - frameWidth) / 2 + static_cast<int>(shoulder);
    m_row->setGeometry(x, 0, qRound(body.width()), qRound(body.height()));
}

void NotchView::refresh() {
    // The old row fades out while the new one fades in, with the body's spring.
    const double fade = m_fadeStart.isValid()
                            ? std::clamp(contentSpring.value(secondsSince(m_fadeStart)), 0.0, 1.0)
                            : 1.0;
    // A start that is not valid counts as settled.
    const auto settled = [this](const QDateTime& start) {
        return !start.isValid() || secondsSince(start) >= contentSpring.settlingTime();
    };
    if (m_row) {
        setOpacity(m_row, fade);
    }
    if (m_outgoingRow) {
        setOpacity(m_outgoingRow, 1 - fade);
    }
    // Once the fade has settled, the outgoing row is deleted and the fade ends.
    if (settled(m_fadeStart)) {
        discard(m_outgoingRow);
        m_outgoingRow = nullptr;
        m_fadeStart = {};
    }
    if (settled(m_transitionStart)) {
        m_transitionStart = {};
    }

    // The whole view slides sideways inside its panel by the shake offset; the panel itself does
    // not move.
    move(qRound(ShakeEffect{shakeValue()}.offset().x()), 0);
    if (m_shakeStart.isValid() && secondsSince(m_shakeStart) >= shakeSeconds) {
        m_shakeStart = {};
    }

    // The timer stops only when no transition, fade or shake is pending; a later change restarts
    // it through startFrameTimer.
    if (!m_transitionStart.isValid() && !m_fadeStart.isValid() && !m_shakeStart.isValid()) {
        m_frameTimer.stop();
    }
    update();
    // The panel recomputes its shape mask from this signal on every frame.
    emit outlineChanged();
}

void NotchView::startFrameTimer() {
    // A running timer is left alone, because restarting it would push back its next tick.
    if (!m_frameTimer.isActive()) {
        m_frameTimer.start();
    }
}

void NotchView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(), Qt::black);
}

void NotchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRows();
    emit outlineChanged();
}

void NotchView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // The controller's auto-hide reads this flag and waits while the pointer rests on the overlay.
    m_model.setHovering(true);
}

void NotchView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_model.setHovering(false);
}

NotchRow* NotchView::makeRow(const NotchContent& content) {
    const NotchGeometry& geometry = m_model.geometry();
    if (const auto* recording = content.as<NotchContent::Recording>()) {
        return new RecordingRow(*recording, m_model, m_clock, m_onTapRecording, this);
    }
    if (const auto* transcribing = content.as<NotchContent::Transcribing>()) {
        return new TranscribingRow(*transcribing, geometry, m_clock, this);
    }
    if (const auto* done = content.as<NotchContent::Done>()) {
        return new DoneRow(*done, geometry, this);
    }
    if (const auto* message = content.as<NotchContent::Message>()) {
        return new MessageRow(message->message, geometry, m_onAction, this);
    }
    // Hidden content gets no row.
    return nullptr;
}
