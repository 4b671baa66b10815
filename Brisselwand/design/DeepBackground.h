#pragma once

#include <QPointF>
#include <QWidget>

// The dark, softly lit backdrop of the main window: the deepest background colour with a soft
// glow from above, centred at topLight, and a fainter one rising from below. Content widgets are
// its children.
class DeepBackground : public QWidget {
    Q_OBJECT
public:
    // topLight: the centre of the upper glow as a unit point (0 to 1 across the width and height,
    // y downwards).
    explicit DeepBackground(QPointF topLight = {0.5, 0.0}, QWidget* parent = nullptr);

    QPointF topLight() const { return m_topLight; }
    void setTopLight(QPointF topLight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointF m_topLight;
};
