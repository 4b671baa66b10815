#pragma once

#include "overlay/NotchRow.h"

#include <functional>

class NotchGeometry;
class OneLineText;
class PrimaryButton;
class QVBoxLayout;
class SymbolView;

// Below the empty band: the message's symbol in its tone's colour, its title and optional
// subtitle, and the button of its optional action.
class MessageRow : public NotchRow {
    Q_OBJECT

public:
    MessageRow(const NotchMessage& message, const NotchGeometry& geometry,
               std::function<void(NotchAction)> onAction, QWidget* parent = nullptr);

    void apply(const NotchContent& content) override;

    SymbolView* symbol() const { return m_symbol; }
    OneLineText* title() const { return m_title; }
    OneLineText* subtitle() const { return m_subtitle; }
    PrimaryButton* button() const { return m_button; }

    static QColor toneColor(NotchTone tone);

private:
    void build(const NotchMessage& message);

    std::function<void(NotchAction)> m_onAction;
    QVBoxLayout* m_column;
    QWidget* m_line = nullptr;
    SymbolView* m_symbol = nullptr;
    OneLineText* m_title = nullptr;
    OneLineText* m_subtitle = nullptr;
    PrimaryButton* m_button = nullptr;
};
