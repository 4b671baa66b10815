#include "overlay/NotchController.h"

#include "overlay/DesktopProbe.h"
#include "overlay/NotchPanel.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int shoulders = 24;

// The screen that holds the active window, else the pointer's, else the first one.
QScreen* overlayScreen() {
    if (const auto active = DesktopProbe::activeWindowFrame()) {
        if (QScreen* screen = QGuiApplication::screenAt(active->center())) {
            return screen;
        }
    }
    if (const QWindow* focus = QGuiApplication::focusWindow()) {
        return focus->screen();
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

// The body with a shoulder on each side, centred on the screen's top edge (over any menu bar).
QRect frameFor(const QSizeF& body, const QRect& screen) {
    const int width = qRound(body.width()) + shoulders;
    const int height = qRound(body.height());
    const int x = screen.x() + (screen.width() - width) / 2;
    return {x, screen.top(), width, height};
}

bool takesClicks(const NotchContent& content) {
    return content.is<NotchContent::Recording>() || content.is<NotchContent::Message>();
}

} // namespace

NotchController::NotchController(OverlayClock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_panel(std::make_unique<NotchPanel>(
          m_model, clock,
          [self = QPointer(this)] {
              if (self) {
                  self->relayTapRecording();
              }
          },
          [self = QPointer(this)](NotchAction action) {
              if (self) {
                  self->relayAction(action);
              }
          })) {}

NotchController::~NotchController() = default;

NotchController& NotchController::shared() {
    static NotchController* controller = [] {
        // The panel is a widget, so it must go while the application object still exists.
        qAddPostRoutine([] { delete controller; });
        return new NotchController();
    }();
    return *controller;
}

void NotchController::show(const NotchContent& content, std::optional<double> duration) {
    m_hideWork.reset();
    QScreen* screen = overlayScreen();
    m_model.setGeometry(NotchGeometry::of(screen));
    const bool wasVisible = m_panel->isVisible();
    m_model.setContent(content);
    const bool ignoresMouse = !takesClicks(m_model.content());
    if (ignoresMouse) {
        // A pointer resting on a panel that stops taking clicks must not hold a message forever.
        m_model.setHovering(false);
    }
    m_panel->setIgnoresMouseEvents(ignoresMouse);
    layout(screen, wasVisible);
    if (!wasVisible) {
        m_panel->orderFrontRegardless();
    }
    if (duration) {
        scheduleHide(*duration);
    }
}

void NotchController::hide() {
    m_hideWork.reset();
    m_model.setContent(NotchContent::hidden());
    m_model.setHovering(false);
    m_panel->orderOut();
}

void NotchController::shake() {
    m_model.bumpShakeTick();
}

void NotchController::relayTapRecording() {
    if (onTapRecording) {
        onTapRecording();
    }
}

void NotchController::relayAction(NotchAction action) {
    hide();
    if (onAction) {
        onAction(action);
    }
}

void NotchController::layout(QScreen* screen, bool animated) {
    if (!screen) {
        return;
    }
    m_panel->setFrame(frameFor(m_model.panelSize(), screen->geometry()), animated);
}

void NotchController::scheduleHide(double seconds) {
    m_hideWork = m_clock.schedule(seconds, [self = QPointer(this)] {
        if (self) {
            self->hideTimerFired();
        }
    });
}

void NotchController::hideTimerFired() {
    // The running item is replaced below; keep it alive until its body has returned.
    const auto running = std::move(m_hideWork);
    if (m_model.hovering()) {
        scheduleHide(hoverRecheckSeconds);
    } else {
        hide();
    }
}
