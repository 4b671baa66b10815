/*
 * Names custom-painted widgets for accessibility. The text lives in a dynamic property, and a
 * factory installed once gives any widget carrying that property a StaticText interface whose Name
 * is read from it. Every other text kind falls back to the widget defaults.
 */
#include "design/AccessibleText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <mutex>

namespace {

constexpr auto textProperty = "brisselwandAccessibleText";

class TextAccessible : public QAccessibleWidget {
public:
    explicit TextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return widget()->property(textProperty).toString();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* textFactory(const QString&, QObject* object) {
    // The check is isValid rather than non-empty, so a widget given an empty text is still exposed
    // as a static text.
    if (object && object->isWidgetType() && object->property(textProperty).isValid()) {
        return new TextAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void exposeAsText(QWidget& widget, const QString& text) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(textFactory); });
    // changed is read before the property is overwritten. NameChanged is sent only when the text
    // really changes, and only while an accessibility client is active.
    const bool changed = widget.property(textProperty).toString() != text;
    widget.setProperty(textProperty, text);
    if (changed && QAccessible::isActive()) {
        QAccessibleEvent event(&widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}
