#include "overlay/NotchPanel.h"

#include "design/Easing.h"
#include "overlay/DesktopProbe.h"
#include "overlay/NotchView.h"

#include <QPolygon>
#include <QRegion>
#include <QWindow>

namespace {

constexpr QRect initialFrame{0, 0, 400, 40};
constexpr int frameAnimationMilliseconds = 300;

} // namespace

NotchPanel::NotchPanel(NotchModel& model, OverlayClock& clock, std::function<void()> onTapRecording,
                       std::function<void(NotchAction)> onAction)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
    , m_view(new NotchView(model, clock, std::move(onTapRecording), std::move(onAction), this))
    , m_targetFrame(initialFrame) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Brisselwand overlay"));
    setGeometry(initialFrame);

    // The native window exists from here on, so the input flag can change while it is shown
    // (changing a widget's window flags would hide it).
    winId();
    setIgnoresMouseEvents(true);
    m_usesShapeMask = !DesktopProbe::hasCompositor();
    connect(m_view, &NotchView::outlineChanged, this, [this] { applyMask(); });

    m_frameAnimation.setDuration(frameAnimationMilliseconds);
    m_frameAnimation.setEasingCurve(Easing::easeOut());
    connect(&m_frameAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& frame) { setGeometry(frame.toRect()); });
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::setIgnoresMouseEvents(bool ignores) {
    m_ignoresMouseEvents = ignores;
    windowHandle()->setFlag(Qt::WindowTransparentForInput, ignores);
}

void NotchPanel::setFrame(const QRect& frame, bool animated) {
    m_frameAnimation.stop();
    m_targetFrame = frame;
    if (!animated || geometry() == frame) {
        setGeometry(frame);
        return;
    }
    m_frameAnimation.setStartValue(geometry());
    m_frameAnimation.setEndValue(frame);
    m_frameAnimation.start();
}

bool NotchPanel::isAnimatingFrame() const {
    return m_frameAnimation.state() == QAbstractAnimation::Running;
}

void NotchPanel::orderFrontRegardless() {
    show();
    raise();
    fitInputRegion();
}

void NotchPanel::orderOut() {
    m_frameAnimation.stop();
    hide();
    setGeometry(m_targetFrame);
}

void NotchPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_view->resize(size());
    applyMask();
    // A hidden panel takes its size on screen only when it is shown.
    if (isVisible()) {
        fitInputRegion();
    }
}

// On X11, Qt gives a window that starts taking clicks an input region of the size it has on
// screen at that moment, and keeps it: a panel that grew since would pass the clicks on its new
// part (a message's button) to the window below. Taking clicks anew fits the region to the size.
void NotchPanel::fitInputRegion() {
    if (!m_ignoresMouseEvents) {
        windowHandle()->setFlag(Qt::WindowTransparentForInput, true);
        windowHandle()->setFlag(Qt::WindowTransparentForInput, false);
    }
}

void NotchPanel::applyMask() {
    if (!m_usesShapeMask) {
        return;
    }
    const QPainterPath outline = m_view->outline().translated(m_view->pos());
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
