#pragma once

#include "design/BoxedButton.h"

// The outlined button for secondary actions beside a primary one: transparent inside its
// outline except while pressed.
class SecondaryButton : public BoxedButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& text, ButtonSize size = ButtonSize::medium,
                             QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
