/*
 * Paints a two-pixel track with a coloured filled share and presents it to screen readers as a
 * progress bar. The first constructor installs, once per process, an accessibility factory that
 * wraps each ThinProgress in an interface reporting its fill as a percentage. setFraction repaints
 * and, while accessibility is active, sends a value-change event with the same percentage.
 * filledFraction is the one clamp that painting and both accessibility paths share.
 */
#include "design/ThinProgress.h"

#include "design/Palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <cmath>
#include <mutex>

namespace {

constexpr int barHeight = 2;
// Scales the 0–1 fill to the 0–100 range reported to screen readers.
constexpr double percent = 100;

// Screen readers meet the bar as a progress bar whose value is the filled percentage.
class ThinProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ThinProgressAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // This class serves the value interface itself; every other interface type goes to
        // QAccessibleWidget.
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override {
        return ThinProgress::filledFraction(
                   static_cast<const ThinProgress*>(widget())->fraction()) *
               percent;
    }
    // The bar shows progress; it takes no value from outside.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return percent; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // The factory answers only for ThinProgress widgets and returns nullptr for any other class.
    if (className == QLatin1String("ThinProgress") && object && object->isWidgetType()) {
        return new ThinProgressAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

ThinProgress::ThinProgress(double fraction, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color) {
    // call_once installs the factory a single time, however many bars are built and from whichever
    // thread.
    static std::once_flag accessibility;
    std::call_once(accessibility, [] { QAccessible::installFactory(accessibleFactory); });

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(barHeight);
}

void ThinProgress::setFraction(double fraction) {
    // NaN never equals itself, so two NaNs are treated as the same value to avoid a needless
    // repaint and event.
    const bool same = m_fraction == fraction || (std::isnan(m_fraction) && std::isnan(fraction));
    if (!same) {
        m_fraction = fraction;
        update();
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, filledFraction(fraction) * percent);
            QAccessible::updateAccessibility(&event);
        }
    }
}

qreal ThinProgress::filledFraction(double fraction) {
    if (!(fraction < 1)) { // also true for NaN, so no NaN reaches the painter
        return 1;
    }
    // Example: -0.2 gives 0, 0.35 stays 0.35, and 1.5 has already given 1.
    return fraction < 0 ? 0 : fraction;
}

void ThinProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF track(rect());
    painter.fillRect(track, Palette::border());
    QRectF fill = track;
    // Example: a 300-pixel track at fraction 0.25 fills 75 pixels.
    fill.setWidth(track.width() * filledFraction(m_fraction));
    // In right-to-left layouts the fill grows from the right edge.
    if (isRightToLeft()) {
        fill.moveRight(track.right());
    }
    painter.fillRect(fill, m_color);
}
