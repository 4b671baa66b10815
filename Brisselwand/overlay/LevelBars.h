#pragma once

#include "overlay/OverlayClock.h"

#include <QDateTime>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

// A row of thin vertical bars whose heights follow the input level and wobble with time while
// the user speaks. It redraws itself up to 20 times a second while it is on screen, and at the
// display's frame rate while its bars move to a new level.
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
    // The bars move to the heights of a new level over 0.08 s with an ease-out curve.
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
    // The heights the level alone gives at a moment, before any animation.
    std::vector<double> targetHeights(const QDateTime& now) const;
    // How much of the way from the old heights to the new is still ahead: 1 at a change of
    // level, 0 once 0.08 s have passed.
    double remainingAnimation(const QDateTime& now) const;
    // Redraws at the next tick of the clock, or the next frame while the bars move.
    void scheduleRedraw();

    std::vector<double> m_weights;
    OverlayClock& m_clock;
    float m_level = 0;
    // What the drawn heights still differ from the target heights by at the last change of
    // level; the difference fades out over the animation.
    std::vector<double> m_animatedOffsets;
    QDateTime m_levelChangedAt;
    std::unique_ptr<ScheduledWork> m_nextRedraw;
};
