/*
 * Builds the black notch that hangs from the window's top edge: a fixed-size outline painted by
 * NotchShape under a drop shadow, holding a centred row of the caller's items. The constructor
 * installs an accessibility factory once per process, then nests the items in an inner row inside
 * an outer layout padded to the content width. The factory's interface presents the whole notch as
 * one static text, whose name spokenText builds by walking the child widgets. Painting fills only
 * the outline; the children draw themselves on top.
 */
#include "shell/WindowNotch.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "overlay/NotchShape.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <mutex>

namespace {

constexpr qreal shoulder = 12;
constexpr qreal radius = 20;
constexpr qreal fontSize = 13;
// (360 − 288) / 2 = 36 on each side.
constexpr int sidePadding = (WindowNotch::shapeWidth - WindowNotch::contentWidth) / 2;

// The notch reads as one element: its children are folded into its name and not listed.
class NotchAccessible : public QAccessibleWidget {
public:
    explicit NotchAccessible(WindowNotch* notch)
        : QAccessibleWidget(notch, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            // The factory creates this interface only for objects of class WindowNotch, so the
            // cast back is sound.
            return static_cast<const WindowNotch*>(widget())->spokenText();
        }
        return QAccessibleWidget::text(kind);
    }
    // Reporting no children keeps screen readers from visiting the items one by one, since the
    // name already carries their text.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* notchFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("WindowNotch") && object && object->isWidgetType()) {
        return new NotchAccessible(static_cast<WindowNotch*>(object));
    }
    // Returning null leaves every other class to the remaining factories and Qt's default.
    return nullptr;
}

// The visible texts below widget in child order; a part that has a name of its own is not
// looked into further.
void collectTexts(const QWidget& widget, QStringList& texts) {
    for (QObject* child : widget.children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part == nullptr || part->isHidden()) {
            continue;
        }
        // A part with a non-empty, visible accessible name contributes that name. A part without
        // one, such as the inner row, is searched through its own children instead.
        QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(part);
        const QString name = accessible && !accessible->state().invisible
                                 ? accessible->text(QAccessible::Name)
                                 : QString();
        if (!name.isEmpty()) {
            texts.append(name);
        } else {
            collectTexts(*part, texts);
        }
    }
}

} // namespace

WindowNotch::WindowNotch(const QList<QWidget*>& items, QWidget* parent) : QWidget(parent) {
    static std::once_flag installed;
    // call_once keeps a second notch from installing the same factory again.
    std::call_once(installed, [] { QAccessible::installFactory(notchFactory); });

    setFixedSize(shapeWidth, shapeHeight);
    setFont(Geist::font(Geist::Face::monoRegular, fontSize));
    // The palette is set on the notch so that items that don't set their own colours inherit the
    // light text.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Palette::text());
    colours.setColor(QPalette::Text, Palette::text());
    setPalette(colours);

    // The items keep their natural widths, centred; a flexible gap among them stretches the row
    // over the whole content width.
    auto* const frame = new QHBoxLayout(this);
    frame->setContentsMargins(sidePadding, 0, sidePadding, 0);
    frame->setSpacing(0);
    auto* const row = new QWidget(this);
    auto* const rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(contentSpacing);
    bool stretches = false;
    for (QWidget* item : items) {
        rowLayout->addWidget(item, 0, Qt::AlignVCenter);
        // One expanding item, such as a spacer, is enough to let the row fill the content width
        // instead of keeping its natural width.
        stretches = stretches || (item->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
    }
    // The row is capped at 288 even when it stretches, so the 36-point margins hold.
    row->setMaximumWidth(contentWidth);
    if (stretches) {
        frame->addWidget(row);
    } else {
        // Without a stretching item, the alignment keeps the row at its natural width and centres
        // it.
        frame->addWidget(row, 0, Qt::AlignCenter);
    }

    auto* const shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withOpacity(Qt::black, 0.7));
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 24);
    setGraphicsEffect(shadow);
}

QWidget* WindowNotch::spacer() {
    // The gap has no parent until the constructor's addWidget places it in the row.
    auto* const gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return gap;
}

QString WindowNotch::spokenText() const {
    QStringList texts;
    collectTexts(*this, texts);
    return texts.join(QStringLiteral(", "));
}

void WindowNotch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is built from the widget's full rectangle on every paint, so it follows the fixed
    // 360 × 44 size.
    painter.fillPath(NotchShape{shoulder, radius}.path(QRectF(rect())), Qt::black);
}
