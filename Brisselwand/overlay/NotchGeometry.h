#pragma once

#include <QMetaType>
#include <optional>

class QScreen;

// The camera notch of the screen the overlay is shown on.
struct NotchGeometry {
    bool hasNotch = false;
    double notchWidth = 0;
    // The height of the top band the overlay's first row occupies.
    double bandHeight = 34;

    // What a screen reports about its top edge: its width, the top safe-area inset and the widths
    // of the areas left and right of the camera housing (absent when the screen has none).
    struct ScreenTop {
        double frameWidth = 0;
        double topInset = 0;
        std::optional<double> leftAreaWidth;
        std::optional<double> rightAreaWidth;
    };

    static NotchGeometry noNotch() { return {}; }
    static NotchGeometry of(const std::optional<ScreenTop>& screen);
    // Linux screens report no camera housing, so every screen gets the no-notch geometry.
    static NotchGeometry of(const QScreen* screen);

    bool operator==(const NotchGeometry&) const = default;
};

Q_DECLARE_METATYPE(NotchGeometry)
