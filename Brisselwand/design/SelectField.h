#pragma once

#include "design/SelectFieldBase.h"

#include <concepts>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

// A select field over any value type: options are (value, label) pairs shown in order, and the
// selection is the caller's value, read through `selection` whenever the field is drawn and
// written through `setSelection` when the user picks a row. Labels are shown verbatim.
template <std::equality_comparable Value> class SelectField final : public SelectFieldBase {
public:
    using Option = std::pair<Value, QString>;

    SelectField(std::vector<Option> options, std::function<Value()> selection,
                std::function<void(const Value&)> setSelection, qreal minWidth,
                qreal maxWidth = std::numeric_limits<qreal>::infinity(),
                ButtonSize size = ButtonSize::medium, QWidget* parent = nullptr)
        : SelectFieldBase(labelsOf(options), minWidth, maxWidth, size, parent)
        , m_options(std::move(options))
        , m_selection(std::move(selection))
        , m_setSelection(std::move(setSelection)) {}

    bool isSelected(int index) const override {
        return m_options.at(static_cast<std::size_t>(index)).first == m_selection();
    }

protected:
    void writeSelection(int index) override {
        m_setSelection(m_options.at(static_cast<std::size_t>(index)).first);
    }

private:
    static QStringList labelsOf(const std::vector<Option>& options) {
        QStringList labels;
        for (const Option& option : options) {
            labels.append(option.second);
        }
        return labels;
    }

    std::vector<Option> m_options;
    std::function<Value()> m_selection;
    std::function<void(const Value&)> m_setSelection;
};
