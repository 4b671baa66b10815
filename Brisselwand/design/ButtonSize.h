#pragma once

#include <QtGlobal>

// The three sizes of the boxed buttons and of the select field, so that controls of one size
// line up. Lengths in device-independent pixels.
enum class ButtonSize { large, medium, small };

struct ButtonMetrics {
    qreal fontSize;          // label font size
    qreal height;            // exact height of the control
    qreal horizontalPadding; // margin at each side of the label
    qreal cornerRadius;
};

constexpr ButtonMetrics buttonMetrics(ButtonSize size) {
    switch (size) {
    case ButtonSize::large:
        return {15, 48, 24, 12};
    case ButtonSize::medium:
        return {13, 36, 16, 10};
    case ButtonSize::small:
        return {12, 28, 12, 8};
    }
    return {13, 36, 16, 10};
}
