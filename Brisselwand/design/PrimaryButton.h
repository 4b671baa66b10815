#pragma once

#include "design/BoxedButton.h"

#include <QString>
#include <QStringList>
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

    // A key combination shown at the trailing end, one small key cap per label (shown verbatim,
    // 4 apart, 12 after the title, which then sits at the leading end); the keys grey out with
    // the title while the button is disabled. Empty: the title alone.
    const QStringList& keycaps() const { return m_keycaps; }
    void setKeycaps(const QStringList& keycaps);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateShadow();
    // The boxes of the key caps, right-aligned inside the trailing padding.
    QList<QRectF> keycapBoxes() const;

    PrimaryButtonStyle m_style;
    QStringList m_keycaps;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
};
