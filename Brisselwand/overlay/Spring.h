#pragma once

// A damped spring that carries a value from 0 to 1, described the way designers tune it: the
// response is the period of the undamped oscillation in seconds, the damping fraction 1 for a
// critically damped spring and below 1 for one that overshoots a little.
struct Spring {
    double response = 0.35;
    double dampingFraction = 0.8;

    // The position at t seconds after release from 0 towards 1.
    double value(double t) const;
    // The time after which the position stays within a thousandth of 1.
    double settlingTime() const;
};
