#pragma once

#include "design/ButtonSize.h"
#include "design/MonoToggle.h"
#include "design/SelectField.h"
#include "design/SelectFieldList.h"

#include <QString>
#include <utility>
#include <vector>

// The controls of the settings tabs, bound to a property of a service: the control shows the
// property and follows its change signal; the user's change goes through the property's setter,
// which stores it at once.
namespace SettingControls {

// Width and size of every select field of the settings.
inline constexpr qreal selectMinWidth = 148;
inline constexpr qreal selectMaxWidth = 220;
inline constexpr ButtonSize selectSize = ButtonSize::medium;

// A property of a service: its getter, its setter and its change signal.
template <class Object, class Get, class Set> struct Binding {
    Object& object;
    Get get;
    Set set;
    void (Object::*changed)();
};

template <class Object, class Get, class Set>
Binding<Object, Get, Set> bind(Object& object, Get get, Set set, void (Object::*changed)()) {
    return {object, get, set, changed};
}

// A switch with a hidden label; `name` is what screen readers call it (the row's title).
template <class Object, class Get, class Set>
MonoToggle* boolSwitch(const Binding<Object, Get, Set>& binding, const QString& name,
                       QWidget* parent = nullptr) {
    auto* toggle = new MonoToggle(QString(), parent);
    toggle->setAccessibleName(name);
    Object* const object = &binding.object;
    const auto get = binding.get;
    const auto set = binding.set;
    toggle->setChecked((object->*get)());
    // Only the user's clicks write; a change from elsewhere just moves the switch.
    QObject::connect(toggle, &QAbstractButton::clicked, object,
                     [object, set](bool on) { (object->*set)(on); });
    QObject::connect(object, binding.changed, toggle,
                     [toggle, object, get] { toggle->setChecked((object->*get)()); });
    return toggle;
}

// A select field over `options`; the field reads the value whenever it is drawn.
template <class Stored, class Object, class Get, class Set>
SelectField<Stored>* select(std::vector<std::pair<Stored, QString>> options,
                            const Binding<Object, Get, Set>& binding, const QString& name,
                            QWidget* parent = nullptr) {
    Object* const object = &binding.object;
    const auto get = binding.get;
    const auto set = binding.set;
    auto* field = new SelectField<Stored>(
        std::move(options), [object, get] { return Stored((object->*get)()); },
        [object, set](const Stored& value) { (object->*set)(value); }, selectMinWidth,
        selectMaxWidth, selectSize, parent);
    field->setAccessibleName(name);
    QObject::connect(object, binding.changed, field, &SelectFieldBase::showSelection);
    return field;
}

} // namespace SettingControls
