#pragma once

// The whole percentage of a fraction (0 to 1), cut toward zero as progress texts show it: 0.29
// gives 29 and 0.999 gives 99. The fraction is taken as the decimal number it was written as,
// so the binary rounding of 0.29 × 100 (28.999…) does not cost a percent. Below 0 and "not a
// number" give 0, 1 and above give 100.
int wholePercent(double fraction);
