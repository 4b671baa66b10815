#pragma once

#include "overlay/NotchContent.h"
#include "overlay/NotchModel.h"
#include "overlay/OverlayClock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class NotchPanel;
class QScreen;

// The only way the rest of the application shows, hides or shakes the overlay at the top of the
// screen. It hears back through two callbacks: a click on the recording overlay and the press of
// a message's action button.
class NotchController : public QObject {
    Q_OBJECT

public:
    // The clock runs the auto-hide and its hover re-check; tests pass one they advance by hand.
    explicit NotchController(OverlayClock& clock = OverlayClock::system(),
                             QObject* parent = nullptr);
    ~NotchController() override;

    static NotchController& shared();

    NotchModel& model() { return m_model; }
    const NotchModel& model() const { return m_model; }

    // Called when the user clicks the overlay while it shows a recording.
    std::function<void()> onTapRecording;
    // Called with the action when the user presses a message's button (after the overlay hid).
    std::function<void(NotchAction)> onAction;

    // Shows the content; with a duration (seconds) the overlay hides itself after that long,
    // later while the pointer rests on it; without one it stays until the next show or hide.
    void show(const NotchContent& content, std::optional<double> duration = std::nullopt);
    // Cancels a pending auto-hide and removes the overlay at once.
    void hide();
    // Swings the overlay sideways to refuse a press.
    void shake();

    // The handlers the overlay view calls; the action relay hides before it passes the action on.
    void relayTapRecording();
    void relayAction(NotchAction action);

    NotchPanel& panel() { return *m_panel; }

    // Seconds between two readings of the hover state once an auto-hide is due.
    static constexpr double hoverRecheckSeconds = 1.5;

private:
    void layout(QScreen* screen, bool animated);
    void scheduleHide(double seconds);
    void hideTimerFired();

    OverlayClock& m_clock;
    NotchModel m_model;
    std::unique_ptr<NotchPanel> m_panel;
    std::unique_ptr<ScheduledWork> m_hideWork;
};
