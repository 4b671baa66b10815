/*
 * Draws the notch overlay in fixed states for the gallery. Each state is an OverlayOnDesktop that
 * owns a NotchModel, sets its geometry, content and level, and only then builds a NotchView on it,
 * over a rounded bluish-grey rectangle. The band states take their start times relative to one
 * reading of the current time. The tall states hold a finished result and messages that vary by
 * icon, tone, subtitle and action. Each widget's object name names its state.
 */
#include "OverlayStates.h"

#include "overlay/NotchModel.h"
#include "overlay/NotchView.h"
#include "overlay/OverlayClock.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

// The view sits desktopMargin in from each side, and desktopDepth pixels of desktop show below it.
constexpr int desktopMargin = 24;
constexpr int desktopDepth = 28;

// A patch of desktop with the overlay hanging from its top edge, already settled in its state
// (a view made for a model that holds its content starts there, without animating).
class OverlayOnDesktop : public QWidget {
public:
    // All three setters run before the view exists, so the view is created for content already in
    // place. Its callbacks are no-ops and it uses the system clock.
    OverlayOnDesktop(const NotchContent& content, const NotchGeometry& geometry, float level)
        : m_model(new NotchModel(this)) {
        m_model->setGeometry(geometry);
        m_model->setContent(content);
        m_model->setLevel(level);
        const QSizeF body = m_model->panelSize();
        auto* view = new NotchView(
            *m_model, OverlayClock::system(), [] {}, [](NotchAction) {}, this);
        // At y = 0 the view hangs from the top edge. For a panel of 300.4 × 40.6, the view is 324
        // × 41 at (24, 0) and the whole widget is 372 × 69.
        view->setGeometry(desktopMargin, 0, qRound(body.width()) + 24, qRound(body.height()));
        setFixedSize(view->width() + 2 * desktopMargin, view->height() + desktopDepth);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath desktop;
        desktop.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(desktop, QColor(0x44, 0x55, 0x6a));
    }

private:
    NotchModel* m_model;
};

// By default the level is 0 and the geometry has no notch.
QWidget* state(const QString& name, const NotchContent& content, float level = 0,
               const NotchGeometry& geometry = NotchGeometry::noNotch()) {
    auto* widget = new OverlayOnDesktop(content, geometry, level);
    widget->setObjectName(name);
    return widget;
}

} // namespace

QList<QWidget*> overlayBandStates() {
    // Reading now once gives every band state one reference time; for example, the first recording
    // started 65 seconds before it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {
        state(QStringLiteral("recording, level 0.7"), NotchContent::recording(now.addSecs(-65)),
              0.7f),
        state(QStringLiteral("recording under a 200 × 37 notch, level 0.3"),
              NotchContent::recording(now.addSecs(-8)), 0.3f, {true, 200, 37}),
        state(QStringLiteral("transcribing"), NotchContent::transcribing(now.addSecs(-12))),
        state(QStringLiteral("transcribing with a note"),
              NotchContent::transcribing(now.addSecs(-3), QStringLiteral("mic lost"))),
    };
}

// The messages cover subtitle as text, as nullopt and as an empty QString, and action as present
// or absent. This lets each message layout appear at least once.
QList<QWidget*> overlayTallStates() {
    return {
        state(QStringLiteral("done, text cut at its end"),
              NotchContent::done(QStringLiteral("Let's meet at the station at half past nine and "
                                                "bring the tickets, thanks a lot"))),
        state(QStringLiteral("message: warn, subtitle, action"),
              NotchContent::message({NotchIcon::warning, NotchTone::warn,
                                     QStringLiteral("Accessibility needed"),
                                     QStringLiteral("Allow it to paste the text for you"),
                                     NotchAction::fixAccessibility, 6})),
        state(QStringLiteral("message: muted, title only"),
              NotchContent::message({NotchIcon::copy, NotchTone::muted,
                                     QStringLiteral("Copied — press Ctrl+V"), std::nullopt,
                                     std::nullopt, 3})),
        state(QStringLiteral("message: ok, empty subtitle, OK"),
              NotchContent::message({NotchIcon::download, NotchTone::ok,
                                     QStringLiteral("Model downloaded"), QString(),
                                     NotchAction::keepCurrentModel, 4})),
        state(QStringLiteral("message: micOff, Open Settings"),
              NotchContent::message({NotchIcon::micOff, NotchTone::warn,
                                     QStringLiteral("Microphone is off"), std::nullopt,
                                     NotchAction::openMicrophoneSettings, 5})),
        state(QStringLiteral("message: clock, Try again"),
              NotchContent::message(
                  {NotchIcon::clock, NotchTone::warn, QStringLiteral("Transcription failed"),
                   QStringLiteral("The recording is kept"), NotchAction::retry, 8})),
        state(QStringLiteral("message: lock"),
              NotchContent::message({NotchIcon::lock, NotchTone::muted,
                                     QStringLiteral("Not typed into a password field"),
                                     std::nullopt, std::nullopt, 3})),
        state(QStringLiteral("message: headphones"),
              NotchContent::message({NotchIcon::headphones, NotchTone::ok,
                                     QStringLiteral("Input device changed"), std::nullopt,
                                     std::nullopt, 3})),
    };
}
