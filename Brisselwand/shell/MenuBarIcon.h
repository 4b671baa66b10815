#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <array>

class QPainter;

// The tray icon: a small capsule that tells at a glance whether the application is idle,
// recording, transcribing or has a problem to show. Drawn in code; only its opacity counts, and
// the desktop's tray colour fills it.
class MenuBarIcon {
public:
    enum class State { idle, recording, transcribing, attention };
    static constexpr std::array allStates{State::idle, State::recording, State::transcribing,
                                          State::attention};

    // The canvas, in device-independent pixels.
    static constexpr int width = 24;
    static constexpr int height = 16;

    MenuBarIcon() = delete;

    // The icon for a state, made once per state and kept for the process. It is drawn for each
    // size asked of it, in device pixels, never scaled from a bitmap.
    static const QIcon& image(State state);

    // The state's shape as an alpha mask (black where opaque) of `size` pixels: the figure
    // fitted into it and centred.
    static QImage mask(State state, QSize size);

    // Draws the state in black onto a 24 × 16 canvas whose origin is the painter's, y downwards.
    // Always true.
    static bool draw(QPainter& painter, State state);

    // The colour the tray draws the icon in: the tray's own text colour when it announces one,
    // white otherwise.
    static QColor tint();
};
