#pragma once

#include <QPointF>

// Moves a view sideways: two full sine swings of at most 6 points while the value grows by one,
// back at the start at every whole value.
struct ShakeEffect {
    double animatableData = 0;

    QPointF offset() const;
};
