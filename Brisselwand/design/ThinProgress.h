#pragma once

#include <QColor>
#include <QWidget>

// A 2-pixel progress bar as wide as offered: a quiet track with the filled part in colour from
// the leading edge. Drawn at once; the caller animates changes if it wants to. Screen readers
// read it as a progress bar of 0 to 100, named by its accessible name.
class ThinProgress : public QWidget {
    Q_OBJECT
public:
    ThinProgress(double fraction, const QColor& color, QWidget* parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }

    // The share of the track that is filled: fraction kept within 0 to 1, where a fraction that
    // is not a number fills the whole track.
    static qreal filledFraction(double fraction);

    QSize sizeHint() const override { return {0, 2}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    QColor m_color;
};
