/*
 * Hides widgets from accessibility by marking them with a dynamic property. A factory, installed
 * once per process, answers every marked widget with a NoRole interface whose state is invisible.
 * It returns nullptr for any other object, which leaves that object to other factories and to Qt's
 * defaults.
 */
#include "design/AccessibilityHidden.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <mutex>

namespace {

constexpr auto hiddenProperty = "brisselwandAccessibilityHidden";

class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(hiddenProperty).toBool()) {
        return new HiddenAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void hideFromAccessibility(QWidget& widget) {
    static std::once_flag installed;
    // The factory is installed before the first widget is marked, so the widget's first
    // accessibility query already finds it.
    std::call_once(installed, [] { QAccessible::installFactory(hiddenFactory); });
    widget.setProperty(hiddenProperty, true);
}
