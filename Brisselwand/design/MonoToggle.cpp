/*
 * Implements a checkable button drawn as a label beside a sliding switch. Every change of checked
 * state reaches moveKnob through toggled, which either sets the knob position at once or animates
 * it along the ease-out curve, each animation value being stored and repainted. paintEvent derives
 * the track colour, knob colour and knob offset from that single 0-to-1 position. An accessibility
 * interface, installed once per process by the first constructor, reports the state as a checkbox.
 */
#include "design/MonoToggle.h"

#include "design/ContinuousShape.h"
#include "design/Easing.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "resources/StringTable.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <mutex>

namespace {

constexpr qreal switchWidth = 32;
constexpr qreal switchHeight = 20;
constexpr qreal knobMargin = 2;
constexpr qreal labelSwitchSpacing = 16;
constexpr qreal labelFontSize = 13;
constexpr int slideMilliseconds = 150;

// Linear blend of each channel including alpha: t 0 gives from, t 1 gives to, and t 0.5 the
// midpoint.
QColor mix(const QColor& from, const QColor& to, qreal t) {
    const auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    QColor color;
    color.setRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                  lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
    return color;
}

// Screen readers hear the switch's state as the words "On" and "Off".
class MonoToggleAccessible : public QAccessibleWidget {
public:
    explicit MonoToggleAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        const auto* toggle = static_cast<const MonoToggle*>(widget());
        if (kind == QAccessible::Value) {
            return StringTable::localized(toggle->isChecked() ? "On" : "Off");
        }
        if (kind == QAccessible::Name) {
            // A switch with a hidden label is named by the setting it sits beside.
            return toggle->text().isEmpty() ? toggle->accessibleName() : toggle->text();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<const MonoToggle*>(widget())->isChecked();
        return state;
    }
};

// Qt asks installed factories for each object; returning null for anything but a MonoToggle leaves
// other widgets with their default interface.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("MonoToggle") && object && object->isWidgetType()) {
        return new MonoToggleAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

MonoToggle::MonoToggle(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    static std::once_flag accessibility;
    std::call_once(accessibility, [] { QAccessible::installFactory(accessibleFactory); });

    setText(label);
    setCheckable(true);
    setFont(Geist::font(Geist::Face::regular, labelFontSize));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);

    m_slide.setDuration(slideMilliseconds);
    m_slide.setEasingCurve(Easing::easeOut());
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_knobPosition = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &MonoToggle::moveKnob);
}

void MonoToggle::moveKnob(bool on) {
    const qreal target = on ? 1 : 0;
    // Stopping first means a flip during a slide starts the new slide from where the knob is now,
    // not from an end.
    m_slide.stop();
    if (!isVisible()) {
        // Nothing to watch: take the new state at once.
        m_knobPosition = target;
        update();
        return;
    }
    m_slide.setStartValue(m_knobPosition);
    m_slide.setEndValue(target);
    m_slide.start();
}

QRectF MonoToggle::switchRect() const {
    const QRectF bounds(rect());
    const qreal left = isRightToLeft() ? bounds.left() : bounds.right() - switchWidth;
    return {left, bounds.center().y() - switchHeight / 2, switchWidth, switchHeight};
}

QSize MonoToggle::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal labelWidth = metrics.horizontalAdvance(text());
    // Example: a 60-pixel label gives 60 + 16 + 32 = 108; with no label only the 32-pixel switch
    // counts.
    const qreal width =
        text().isEmpty() ? switchWidth : labelWidth + labelSwitchSpacing + switchWidth;
    const qreal height = std::max(switchHeight, text().isEmpty() ? 0 : metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize MonoToggle::minimumSizeHint() const {
    return sizeHint();
}

bool MonoToggle::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void MonoToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = switchRect();

    if (!text().isEmpty()) {
        painter.setPen(Palette::text());
        // The label gets the width left beside the switch and its spacing; right-to-left moves
        // that area to the right edge.
        QRectF labelRect(QRectF(rect()).adjusted(0, 0, -(switchWidth + labelSwitchSpacing), 0));
        if (isRightToLeft()) {
            labelRect.moveRight(width());
        }
        painter.drawText(labelRect, Qt::AlignLeading | Qt::AlignVCenter, text());
    }

    const qreal t = m_knobPosition;
    painter.fillPath(ContinuousShape::capsule(track), mix(Palette::border(), Palette::text(), t));
    const qreal knobSide = switchHeight - 2 * knobMargin;
    const qreal travel = switchWidth - switchHeight;
    const qreal fromLeft = isRightToLeft() ? 1 - t : t;
    // Knob side is 20 − 4 = 16 and travel 32 − 20 = 12: at t 0 it starts 2 in from the track's
    // left, at t 1 at 14, ending 2 short of the right.
    const QRectF knob(track.left() + knobMargin + travel * fromLeft, track.top() + knobMargin,
                      knobSide, knobSide);
    painter.setPen(Qt::NoPen);
    // The knob fades from white to the background colour while the track turns from the border
    // colour to the text colour.
    painter.setBrush(mix(Qt::white, Palette::background(), t));
    painter.drawEllipse(knob);
}
