/*
 * Draws one capsule bar per weight, centred vertically in a 20 px row. A bar's height follows the
 * level scaled by its weight, plus a time-based sine wobble. A level change starts an 80 ms
 * ease-out from the heights on screen toward the new targets: each bar stores an offset, which is
 * scaled down by the remaining part of the animation. While visible, the widget redraws every 1/60
 * s during the ease and every 50 ms otherwise.
 */
#include "overlay/LevelBars.h"

#include "design/ContinuousShape.h"
#include "design/Easing.h"
#include "design/Palette.h"
#include "overlay/ReferenceDate.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double barWidth = 3;
constexpr double barGap = 3;
constexpr double rowHeight = 20;
constexpr double shortestBar = 3;
constexpr double tallestBar = 18;
constexpr double levelSeconds = 0.08;
// The clock's redraws, and those of the level animation: one per display frame.
constexpr double clockSeconds = 0.05;
constexpr double frameSeconds = 1.0 / 60;

// A NaN or infinite level counts as 0, which leaves every bar at the 3 px baseline.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

} // namespace

LevelBars::LevelBars(std::vector<double> weights, QWidget* parent, OverlayClock& clock)
    : QWidget(parent)
    , m_weights(std::move(weights))
    , m_clock(clock)
    , m_animatedOffsets(m_weights.size(), 0.0) {
    // The size is fixed from the weight count: 5 bars need 5 × 3 + 4 × 3 = 27 px by 20 px.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LevelBars::setLevel(float level) {
    // An equal level does not restart the animation.
    if (level == m_level) {
        return;
    }
    const QDateTime now = m_clock.now();
    // The heights on screen are captured before the level changes, so the first frame after the
    // change matches the last frame before it.
    const std::vector<double> shown = currentHeights();
    m_level = level;
    m_levelChangedAt = now;
    const std::vector<double> target = targetHeights(now);
    for (std::size_t i = 0; i < m_weights.size(); ++i) {
        // At full remaining animation, current height = target + (shown − target) = shown.
        m_animatedOffsets[i] = shown[i] - target[i];
    }
    update();
    if (isVisible()) {
        scheduleRedraw();
    }
}

std::vector<double> LevelBars::targetHeights(const QDateTime& now) const {
    const double t = secondsSinceReferenceDate(now);
    std::vector<double> heights;
    heights.reserve(m_weights.size());
    for (std::size_t i = 0; i < m_weights.size(); ++i) {
        heights.push_back(barHeight(m_level, m_weights[i], static_cast<int>(i), t));
    }
    return heights;
}

double LevelBars::remainingAnimation(const QDateTime& now) const {
    if (!m_levelChangedAt.isValid()) {
        return 0;
    }
    // 40 ms after a change, progress is 0.5 and the remaining part is 1 minus the ease-out at 0.5.
    // Before any level change it is always 0.
    const double progress = secondsBetween(m_levelChangedAt, now) / levelSeconds;
    if (progress >= 1) {
        return 0;
    }
    return 1 - Easing::easeOut().valueForProgress(std::max(progress, 0.0));
}

void LevelBars::scheduleRedraw() {
    const bool moving = remainingAnimation(m_clock.now()) > 0;
    // Assigning to the handle replaces the previously scheduled redraw.
    m_nextRedraw = m_clock.schedule(moving ? frameSeconds : clockSeconds, [this] {
        update();
        scheduleRedraw();
    });
}

double LevelBars::barHeight(double level, double weight, int index, double t) {
    // The wobble ranges from 0.5 to 1 and is offset by 1.7 rad per bar. With level 1, weight 1 and
    // a wobble of 1, the height is 15 + 3 = 18, the tallest a bar can be.
    const double wobble = std::sin(t * 9 + index * 1.7) * 0.25 + 0.75;
    const double height = wobble * (finiteOrZero(level) * 15 * weight) + 3;
    return std::max(std::min(height, tallestBar), shortestBar);
}

std::vector<double> LevelBars::currentHeights() const {
    const QDateTime now = m_clock.now();
    const double remaining = remainingAnimation(now);
    std::vector<double> heights = targetHeights(now);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        heights[i] =
            std::clamp(heights[i] + m_animatedOffsets[i] * remaining, shortestBar, tallestBar);
    }
    return heights;
}

QSize LevelBars::sizeHint() const {
    const auto count = static_cast<double>(m_weights.size());
    // With no weights the width is 0.
    const double width = count * barWidth + std::max(count - 1, 0.0) * barGap;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(rowHeight)};
}

void LevelBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> heights = currentHeights();
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const double x = static_cast<double>(i) * (barWidth + barGap);
        // Placing the top at (20 − h) / 2 centres the bar; a 10 px bar starts at y = 5.
        const QRectF bar(x, (rowHeight - heights[i]) / 2, barWidth, heights[i]);
        painter.fillPath(ContinuousShape::capsule(bar), Palette::text());
    }
}

void LevelBars::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The redraw loop starts only when the widget is shown.
    scheduleRedraw();
}

void LevelBars::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding the widget drops the pending redraw, so no further redraws are scheduled until it is
    // shown again.
    m_nextRedraw.reset();
}
