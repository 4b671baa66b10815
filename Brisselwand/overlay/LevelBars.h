#pragma once

#include "overlay/OverlayClock.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

// A row of thin vertical bars whose heights follow the input level and wobble with time while
// the user speaks. It redraws itself up to 20 times a second while it is on screen.
class LevelBars : public QWidget {
    Q_OBJECT

public:
    // The ten weights every caller passes, left to right.
    static constexpr std::array<double, 10> standardWeights{0.35, 0.6,  0.9,  0.55, 1.0,
                                                            0.7,  0.45, 0.85, 0.5,  0.3};

    explicit LevelBars(std::vector<double> weights = {standardWeights.begin(),
                                                      standardWeights.end()},
                       QWidget* parent = nullptr, OverlayClock& clock = OverlayClock::system());

    float level() const { return m_level; }
    // A new level is reached over 0.08 s with an ease-out curve.
    void setLevel(float level);

    // The height of bar index with its weight at time t (seconds since the reference date).
    // A level that is not a finite number counts as 0.
    static double barHeight(double level, double weight, int index, double t);
    // The bars' heights as drawn at the clock's present moment.
    std::vector<double> currentHeights() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double displayedLevel(const QDateTime& now) const;

    std::vector<double> m_weights;
    OverlayClock& m_clock;
    float m_level = 0;
    double m_fromLevel = 0;
    QDateTime m_levelChangedAt;
    QTimer m_redraw;
};
