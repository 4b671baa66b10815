#pragma once

#include "design/BoxedButton.h"

#include <QString>
#include <optional>

class QGraphicsDropShadowEffect;

struct PrimaryButtonStyle {
    ButtonSize size = ButtonSize::medium;
    std::optional<QString> keycap{}; // key hint drawn at the trailing end, shown verbatim
    std::optional<qreal> minWidth{}; // least width of the button
    bool fill = false;               // stretch to the full width the parent offers
};

// The light, filled button of a screen's main action. It greys out while disabled, darkens
// while pressed, and a large enabled one casts a soft shadow.
class PrimaryButton : public BoxedButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text, PrimaryButtonStyle style = {},
                           QWidget* parent = nullptr);

    const PrimaryButtonStyle& buttonStyle() const { return m_style; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateShadow();

    PrimaryButtonStyle m_style;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
};
