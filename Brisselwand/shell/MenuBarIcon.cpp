#include "shell/MenuBarIcon.h"

#include "platform/TrayColors.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <map>

namespace {

// Every figure below is given bottom-up, with the origin at the canvas's bottom left.
constexpr QRectF capsule(1.25, 1.75, 21.5, 12.5);
constexpr qreal capsuleRadius = 6.25;
constexpr qreal lineWidth = 1.5;
constexpr std::array<QRectF, 3> bars{QRectF(8.25, 6.25, 1.5, 3.5), QRectF(11.25, 4.75, 1.5, 6.5),
                                     QRectF(14.25, 5.75, 1.5, 4.5)};
constexpr QSizeF dotSize(2.5, 2.5);
constexpr std::array<QPointF, 3> dots{QPointF(7.25, 6.75), QPointF(10.75, 6.75),
                                      QPointF(14.25, 6.75)};
constexpr QRectF badgeCutout(16.5, 9.5, 7.5, 7.5);
constexpr QRectF badge(18, 11, 4.5, 4.5);

QPainterPath capsulePath() {
    QPainterPath path;
    path.addRoundedRect(capsule, capsuleRadius, capsuleRadius);
    return path;
}

void strokeCapsule(QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, lineWidth));
    painter.drawPath(capsulePath());
    painter.setPen(Qt::NoPen);
}

void fillBars(QPainter& painter) {
    for (const QRectF& bar : bars) {
        painter.fillRect(bar, Qt::black);
    }
}

void fillEllipse(QPainter& painter, const QRectF& rect) {
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(rect);
}

// Draws the icon afresh for every size asked of it, in device pixels, so that it stays sharp in
// whatever slot the tray gives it and at every display scale.
class FigureEngine : public QIconEngine {
public:
    FigureEngine(MenuBarIcon::State state, QColor color) : state_(state), color_(color) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        QImage tinted = MenuBarIcon::mask(state_, size);
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), color_);
        painter.end();
        return QPixmap::fromImage(std::move(tinted));
    }

    // Through a pixmap of its own: the figure's cut-outs must not cut through what lies behind.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatioF();
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QIconEngine* clone() const override { return new FigureEngine(*this); }

private:
    MenuBarIcon::State state_;
    QColor color_;
};

} // namespace

bool MenuBarIcon::draw(QPainter& painter, State state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Flip to the bottom-up canvas the figures are given in.
    painter.translate(0, height);
    painter.scale(1, -1);
    switch (state) {
    case State::idle:
        strokeCapsule(painter);
        fillBars(painter);
        break;
    case State::recording:
        painter.fillPath(capsulePath(), Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        fillBars(painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case State::transcribing:
        strokeCapsule(painter);
        for (const QPointF& dot : dots) {
            fillEllipse(painter, QRectF(dot, dotSize));
        }
        break;
    case State::attention:
        strokeCapsule(painter);
        fillBars(painter);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        fillEllipse(painter, badgeCutout);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        fillEllipse(painter, badge);
        break;
    }
    painter.restore();
    return true;
}

QImage MenuBarIcon::mask(State state, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal scale = std::min(size.width() / qreal(width), size.height() / qreal(height));
    // A whole number of pixels around the figure, so that its edges fall where its own
    // coordinates put them.
    painter.translate(std::round((size.width() - width * scale) / 2),
                      std::round((size.height() - height * scale) / 2));
    painter.scale(scale, scale);
    draw(painter, state);
    return image;
}

QColor MenuBarIcon::tint() {
    return platform::trayForegroundColor().value_or(QColor(Qt::white));
}

const QIcon& MenuBarIcon::image(State state) {
    static std::map<State, QIcon> cache;
    if (const auto found = cache.find(state); found != cache.end()) {
        return found->second;
    }
    return cache.emplace(state, QIcon(new FigureEngine(state, tint()))).first->second;
}
