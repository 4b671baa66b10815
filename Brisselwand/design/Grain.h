#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A faint noise texture laid over a surface. It fills its parent widget and follows its size,
// lets every click through to what lies beneath, and tiles one noise image that is made once
// per process, so every Grain of a run shows the same pattern.
class Grain : public QWidget {
    Q_OBJECT
public:
    explicit Grain(QWidget* parent);

    // The shared 128 × 128 tile: random greys, each fully opaque.
    static const QImage& noiseImage();
    // A fresh tile from the system's random generator.
    static QImage makeNoiseImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPixmap m_tile;
};
