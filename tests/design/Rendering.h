#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// Renders widget offscreen, at one pixel per unit, over an opaque background colour.
inline QImage renderOver(QWidget& widget, const QColor& background) {
    widget.ensurePolished();
    if (widget.size().isEmpty()) {
        widget.resize(widget.sizeHint());
    }
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Renders widget inside a parent, as it is drawn on screen: effects such as a drop shadow are
// applied by the parent, not by the widget itself.
inline QImage renderInParent(QWidget& widget, const QColor& background) {
    if (widget.size().isEmpty()) {
        widget.resize(widget.sizeHint());
    }
    QWidget parent;
    parent.resize(widget.size());
    QWidget* const previous = widget.parentWidget();
    widget.setParent(&parent);
    widget.move(0, 0);
    const QImage image = renderOver(parent, background);
    widget.setParent(previous);
    return image;
}

// The opaque colour that color shows over an opaque background.
inline QColor over(const QColor& color, const QColor& background) {
    const double a = color.alphaF();
    const auto mix = [a](int top, int bottom) {
        return static_cast<int>(std::lround(top * a + bottom * (1 - a)));
    };
    return {mix(color.red(), background.red()), mix(color.green(), background.green()),
            mix(color.blue(), background.blue())};
}

// Whether two opaque colours match within a rounding tolerance per channel.
inline bool near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

inline std::string describe(const QColor& color) {
    return color.name(QColor::HexRgb).toStdString();
}
