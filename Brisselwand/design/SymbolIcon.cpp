#include "design/SymbolIcon.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace {

QString iconPath(const QString& symbol) {
    return QStringLiteral(":/icons/%1.svg").arg(symbol);
}

} // namespace

bool SymbolIcon::exists(const QString& symbol) {
    return QFile::exists(iconPath(symbol));
}

QPixmap SymbolIcon::pixmap(const QString& symbol, qreal side, const QColor& color,
                           qreal devicePixelRatio) {
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    const QString key = QStringLiteral("symbol:%1:%2:%3").arg(symbol).arg(pixels).arg(color.rgba());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        cached.setDevicePixelRatio(devicePixelRatio);
        return cached;
    }
    QSvgRenderer renderer(iconPath(symbol));
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the icon's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, result);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

bool SymbolIcon::paint(QPainter& painter, const QRectF& rect, const QString& symbol,
                       const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = pixmap(symbol, side, color, ratio);
    if (icon.isNull()) {
        return false;
    }
    QRectF target(0, 0, side, side);
    target.moveCenter(rect.center());
    painter.drawPixmap(target, icon, QRectF(icon.rect()));
    return true;
}
