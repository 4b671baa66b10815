#pragma once

#include "overlay/NotchRow.h"

#include <functional>

class ElapsedText;
class LevelBars;
class NotchModel;
class OverlayClock;

// A pulsing red dot with the running time left of the camera notch and the level bars right of
// it. The whole row is one click target that stops the recording.
class RecordingRow : public NotchRow {
    Q_OBJECT

public:
    RecordingRow(const NotchContent::Recording& recording, NotchModel& model, OverlayClock& clock,
                 std::function<void()> onTap, QWidget* parent = nullptr);

    void apply(const NotchContent& content) override;
    // What a single click on the row does (and a press through assistive technology).
    void tap();

    ElapsedText& elapsed() { return *m_elapsed; }
    LevelBars& bars() { return *m_bars; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second click of a double click is not a single click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    ElapsedText* m_elapsed;
    LevelBars* m_bars;
    bool m_pressed = false;
};
