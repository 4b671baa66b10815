/*
 * Renders named symbols from the application's SVG resources as square, single-colour pixmaps, and
 * draws them into rectangles. pixmap converts the requested side into device pixels and first
 * looks in the process-wide pixmap cache. The cache key holds the symbol, the pixel size, the
 * colour and the scaled stroke width. On a miss it reads the file, may rewrite its line width,
 * renders it, recolours it and stores the result. paint works out the square and the device ratio
 * from the painter and hands off to pixmap.
 */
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
                           qreal devicePixelRatio, qreal strokeWidth) {
    // The size is rounded up and is at least one pixel: side 16 at ratio 1.5 gives 24, and side
    // 0.2 at ratio 1 gives 1.
    const int pixels = std::max(1, static_cast<int>(std::ceil(side * devicePixelRatio)));
    // The ratio itself is not part of the key, so two requests that come to the same pixels and
    // the same scaled stroke share one bitmap.
    const QString key = QStringLiteral("symbol:%1:%2:%3:%4")
                            .arg(symbol)
                            .arg(pixels)
                            .arg(color.rgba())
                            .arg(strokeWidth * devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        // A cached bitmap may have been stored for another ratio with the same pixel count, so
        // each hit sets the caller's ratio before returning it.
        cached.setDevicePixelRatio(devicePixelRatio);
        return cached;
    }
    QFile file(iconPath(symbol));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray svg = file.readAll();
    if (strokeWidth > 0) {
        // Every icon gives its line width once, on its root element, in view box units.
        const QSvgRenderer original(svg);
        // Converts pixels to view box units: a 24-unit view box drawn at side 16 with strokeWidth
        // 1.5 gives 1.5 × 24 / 16 = 2.25.
        const qreal units = strokeWidth * original.viewBoxF().width() / side;
        // Only the exact attribute text stroke-width="2" is rewritten; a file that writes its
        // width any other way keeps it.
        svg.replace(QByteArrayLiteral("stroke-width=\"2\""),
                    "stroke-width=\"" + QByteArray::number(units, 'g', 4) + '"');
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so it has finished with the image before the image is
        // moved into the pixmap.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the icon's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    // The bitmap is inserted before its ratio is set, and each cache hit sets the ratio again.
    QPixmapCache::insert(key, result);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

bool SymbolIcon::paint(QPainter& painter, const QRectF& rect, const QString& symbol,
                       const QColor& color, qreal strokeWidth) {
    // The shorter side sets the square: a 40×24 rect gets a 24×24 icon centred in it.
    const qreal side = std::min(rect.width(), rect.height());
    // A painter with no device renders at ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = pixmap(symbol, side, color, ratio, strokeWidth);
    if (icon.isNull()) {
        return false;
    }
    QRectF target(0, 0, side, side);
    target.moveCenter(rect.center());
    // The source is the whole pixmap in device pixels and the target is side logical units, so a
    // dense bitmap is drawn at its logical size.
    painter.drawPixmap(target, icon, QRectF(icon.rect()));
    return true;
}
