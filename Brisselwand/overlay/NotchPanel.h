#pragma once

#include "overlay/NotchMessage.h"

#include <QRect>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class NotchModel;
class NotchView;
class OverlayClock;

// The floating window the overlay view draws in: frameless, above other windows, on every
// workspace, and never taking the keyboard focus. It passes clicks through while told to ignore
// the mouse. Without a compositing manager its translucent corners would show black, so it then
// cuts itself to the outline with a shape mask.
class NotchPanel : public QWidget {
    Q_OBJECT

public:
    NotchPanel(NotchModel& model, OverlayClock& clock, std::function<void()> onTapRecording,
               std::function<void(NotchAction)> onAction);
    ~NotchPanel() override;

    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignoresMouseEvents; }

    // Moves and resizes the panel: at once, or over 0.3 s with an ease-out curve.
    void setFrame(const QRect& frame, bool animated);
    // The frame the panel has or is moving to.
    QRect targetFrame() const { return m_targetFrame; }
    bool isAnimatingFrame() const;

    // Shows the panel in front of other windows without activating the application.
    void orderFrontRegardless();
    // Removes the panel at once; its frame stays.
    void orderOut();

    NotchView& view() { return *m_view; }
    bool usesShapeMask() const { return m_usesShapeMask; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMask();
    void fitInputRegion();

    NotchView* m_view;
    QVariantAnimation m_frameAnimation;
    QRect m_targetFrame;
    bool m_ignoresMouseEvents = true;
    bool m_usesShapeMask = false;
};
