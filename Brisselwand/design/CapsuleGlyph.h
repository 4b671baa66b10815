#pragma once

#include <QColor>
#include <QWidget>

// A tiny pictogram: a capsule outline with three short vertical bars inside. Decoration only.
class CapsuleGlyph : public QWidget {
    Q_OBJECT
public:
    explicit CapsuleGlyph(const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};
