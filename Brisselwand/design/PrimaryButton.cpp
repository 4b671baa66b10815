/*
 * Paints and sizes the main-action button on top of BoxedButton's metrics, shape and label font.
 * The width grows from the label by either the style's single trailing key hint or a row of
 * shortcut key caps. keycapBoxes lays those caps out from the right edge, and paintEvent mirrors
 * them for right-to-left layouts. setKeycaps asks the layout for a new size and repaints. Enabled
 * changes reach the large button's drop shadow through changeEvent and updateShadow.
 */
#include "design/PrimaryButton.h"

#include "design/Geist.h"
#include "design/Keycap.h"
#include "design/Palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace {

// The style's single key hint is a 32-pixel square, 8 from the right edge, with the label ending
// 16 before it; together these replace the trailing padding, adding 56 after the label.
constexpr qreal labelKeycapSpacing = 16;
constexpr qreal keycapBox = 32;
constexpr qreal keycapTrailingMargin = 8;
constexpr qreal keycapCornerRadius = 8;
constexpr qreal keycapFontSize = 14;

// The key caps of a shortcut inside the button.
constexpr qreal shortcutSpacing = 12;
constexpr qreal shortcutKeySpacing = 4;
constexpr qreal shortcutKeyMargin = 6;
constexpr qreal shortcutKeyMinWidth = 24;
constexpr qreal shortcutKeyMinHeight = 28;
constexpr qreal shortcutKeyCornerRadius = 7;
constexpr qreal shortcutKeyFontSize = 12;

// Dark on the light face. On the grey face of a disabled button dark would all but vanish: there
// the keys grey out with the title.
Keycap::Look shortcutKeyLook(bool enabled) {
    return {Geist::font(Geist::Face::monoRegular, shortcutKeyFontSize),
            enabled ? withOpacity(Palette::background(), 0.7) : Palette::textTertiary(),
            shortcutKeyCornerRadius,
            enabled ? withOpacity(Palette::background(), 0.16) : Palette::border()};
}

// Qt::white at the given opacity: the fill of a disabled (0.08) or pressed (0.84) button.
QColor white(qreal opacity) {
    return withOpacity(Qt::white, opacity);
}

} // namespace

PrimaryButton::PrimaryButton(const QString& text, PrimaryButtonStyle style, QWidget* parent)
    : BoxedButton(text, style.size, parent)
    , m_style(std::move(style)) {
    // With fill the button takes any width the parent offers; its height always stays at the
    // size's metric.
    setSizePolicy(m_style.fill ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only large buttons get a shadow; for the others m_shadow stays null and updateShadow does
    // nothing. The effect is parented to the button.
    if (m_style.size == ButtonSize::large) {
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setColor(withOpacity(Qt::black, 0.5));
        m_shadow->setBlurRadius(12);
        m_shadow->setOffset(0, 8);
        setGraphicsEffect(m_shadow);
    }
    // A button created under a disabled parent starts disabled, so the shadow is matched to that
    // state at once.
    updateShadow();
}

QSize PrimaryButton::sizeHint() const {
    const ButtonMetrics m = metrics();
    // Example: padding 20 and a 100-wide label give 140 with no key hint, or 20 + 100 + 56 = 176
    // with one. Shortcut keys add 12 plus their span.
    qreal width = m.horizontalPadding + labelWidth();
    width += m_style.keycap ? labelKeycapSpacing + keycapBox + keycapTrailingMargin
                            : m.horizontalPadding;
    if (!m_keycaps.isEmpty()) {
        const QList<QRectF> boxes = keycapBoxes();
        // keycapBoxes places boxes from the current width(), but only the distance from the first
        // box to the last is used here, so the hint does not depend on the present size.
        width += shortcutSpacing + boxes.back().right() - boxes.front().left();
    }
    // minWidth is only a floor, and the result is rounded up to whole pixels.
    width = std::max(width, m_style.minWidth.value_or(0));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(m.height)};
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    const ButtonMetrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Disabled wins over pressed, so a disabled button never shows the pressed fill.
    const QColor fill = !isEnabled() ? white(0.08) : isDown() ? white(0.84) : Palette::text();
    painter.fillPath(shape(), fill);

    const QRectF bounds(rect());
    QRectF labelRect = bounds.adjusted(m.horizontalPadding, 0, -m.horizontalPadding, 0);
    Qt::Alignment labelAlignment = Qt::AlignCenter;
    // The single key hint sits at the right edge and the label moves to the leading side, ending
    // 16 before it.
    if (m_style.keycap) {
        const QRectF box(bounds.right() - keycapTrailingMargin - keycapBox,
                         bounds.center().y() - keycapBox / 2, keycapBox, keycapBox);
        Keycap::paint(painter, box, *m_style.keycap,
                      {Geist::font(Geist::Face::monoRegular, keycapFontSize),
                       withOpacity(Palette::background(), 0.7), keycapCornerRadius,
                       withOpacity(Palette::background(), 0.16)});
        labelRect.setRight(box.left() - labelKeycapSpacing);
        labelAlignment = Qt::AlignLeading | Qt::AlignVCenter;
    }
    // Boxes are computed left to right and mirrored with visualRect. The label is cut off 12
    // before the first box, then mirrored the same way. When both a key hint and shortcut keys are
    // set, this second cut wins.
    if (!m_keycaps.isEmpty()) {
        const QList<QRectF> boxes = keycapBoxes();
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            Keycap::paint(painter, QStyle::visualRect(layoutDirection(), rect(), boxes[i].toRect()),
                          m_keycaps[i], shortcutKeyLook(isEnabled()));
        }
        labelRect.setRight(boxes.front().left() - shortcutSpacing);
        labelRect = QStyle::visualRect(layoutDirection(), rect(), labelRect.toRect());
        labelAlignment = Qt::AlignLeading | Qt::AlignVCenter;
    }
    painter.setFont(labelFont());
    painter.setPen(isEnabled() ? Palette::background() : Palette::textTertiary());
    painter.drawText(labelRect, static_cast<int>(labelAlignment), text());
}

// Only a real change relays out and repaints, because the width depends on the keys.
void PrimaryButton::setKeycaps(const QStringList& keycaps) {
    if (m_keycaps != keycaps) {
        m_keycaps = keycaps;
        // Screen readers hear the combination with the title.
        setAccessibleDescription(keycaps.join(u'+'));
        updateGeometry();
        update();
    }
}

// Walks the keys from last to first, so each box ends 4 before the one after it; prepend restores
// key order. Example: width 200 and padding 20 start at 180. "K" (advance 8) gets max(24, 8 + 12)
// = 24, giving 156–180. "Ctrl" (advance 28) gets 40, giving 112–152. Each box is 28 high and
// centred vertically.
QList<QRectF> PrimaryButton::keycapBoxes() const {
    const QFontMetricsF font(shortcutKeyLook(isEnabled()).font);
    QList<QRectF> boxes;
    qreal right = width() - metrics().horizontalPadding;
    for (auto key = m_keycaps.crbegin(); key != m_keycaps.crend(); ++key) {
        const qreal side =
            std::max(shortcutKeyMinWidth, font.horizontalAdvance(*key) + 2 * shortcutKeyMargin);
        boxes.prepend(QRectF(right - side, (height() - shortcutKeyMinHeight) / 2, side,
                             shortcutKeyMinHeight));
        right -= side + shortcutKeySpacing;
    }
    return boxes;
}

// An enabled change turns the large button's shadow on or off before the base class handles the
// event.
void PrimaryButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        updateShadow();
    }
    BoxedButton::changeEvent(event);
}

void PrimaryButton::updateShadow() {
    if (m_shadow) {
        m_shadow->setEnabled(isEnabled());
    }
}
