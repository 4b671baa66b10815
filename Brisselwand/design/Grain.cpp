/*
 * Paints a grey noise tile, repeated at low opacity, over its parent, and resizes itself whenever
 * the parent is resized through an event filter installed on the parent.
 */
#include "design/Grain.h"

#include "design/AccessibilityHidden.h"

#include <QEvent>
#include <QPainter>
#include <QRandomGenerator>

namespace {

constexpr int tileSide = 128;
constexpr qreal grainOpacity = 0.06;

} // namespace

Grain::Grain(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAccessibility(*this);
    // Without a parent there is nothing to fill or follow, so the geometry stays as the caller
    // sets it.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

const QImage& Grain::noiseImage() {
    static const QImage image = makeNoiseImage();
    return image;
}

QImage Grain::makeNoiseImage() {
    QImage image(tileSide, tileSide, QImage::Format_ARGB32);
    // A failed allocation yields a null image; paintEvent then draws nothing.
    if (image.isNull()) {
        return {};
    }
    QRandomGenerator* random = QRandomGenerator::system();
    for (int y = 0; y < tileSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < tileSide; ++x) {
            // The low byte of each 64-bit draw gives a grey from 0 to 255.
            const int grey = static_cast<int>(random->generate64() & 0xFF);
            line[x] = qRgba(grey, grey, grey, 255);
        }
    }
    return image;
}

bool Grain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void Grain::paintEvent(QPaintEvent*) {
    if (noiseImage().isNull()) {
        return;
    }
    // Converted once per widget on its first paint, then reused.
    if (m_tile.isNull()) {
        m_tile = QPixmap::fromImage(noiseImage());
    }
    QPainter painter(this);
    painter.setOpacity(grainOpacity);
    painter.drawTiledPixmap(rect(), m_tile);
}
