/*
 * A frameless tool window, parented to its anchor, that lists three readiness checks. Changes in
 * permissions, model status and the selected model all call refresh, which rebuilds the rows only
 * while the window is visible. showEvent calls refresh, so the list is filled each time it opens.
 * While shown, the window is an application-wide event filter and hides on any mouse press outside
 * itself and its anchor; hideEvent removes the filter again.
 */
#include "onboarding/HelpChecklist.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/StatusDot.h"
#include "onboarding/StepText.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int padding = 16;
constexpr int spacing = 12;
constexpr int checklistWidth = 260;
constexpr int gapToAnchor = 8;

// Each row has a green dot with "yes" or an amber dot with "no". The stretch between the label and
// the answer pushes the answer to the right edge.
QWidget* checkRow(const char* label, bool ok, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new StatusDot(ok ? Palette::green() : Palette::amber(), false, 8, row), 0,
                    Qt::AlignVCenter);
    line->addWidget(styledText(StringTable::localized(label), Geist::font(Geist::Face::regular, 13),
                               Palette::text()));
    line->addStretch();
    line->addWidget(styledText(ok ? StringTable::localized("yes") : StringTable::localized("no"),
                               Geist::font(Geist::Face::monoRegular, 12),
                               Palette::textSecondary()));
    return row;
}

} // namespace

// Qt::Tool together with WindowDoesNotAcceptFocus, and WA_ShowWithoutActivating below, leave
// keyboard focus where it was when the list opens.
HelpChecklist::HelpChecklist(Sources sources, QWidget& anchor)
    : QWidget(&anchor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_sources(sources)
    , m_anchor(&anchor) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(checklistWidth);
    setAccessibleName(StringTable::localized("Check these three"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(styledText(StringTable::localized("Check these three"),
                                 Geist::font(Geist::Face::medium, 13), Palette::text()));
    m_rows = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    column->addWidget(m_rows);

    connect(&m_sources.permissions, &PermissionsManager::microphoneChanged, this,
            &HelpChecklist::refresh);
    connect(&m_sources.permissions, &PermissionsManager::accessibilityChanged, this,
            &HelpChecklist::refresh);
    connect(&m_sources.models, &ModelManager::statusesChanged, this, &HelpChecklist::refresh);
    connect(&m_sources.settings, &AppSettings::selectedModelIdChanged, this,
            &HelpChecklist::refresh);
}

void HelpChecklist::refresh() {
    // Read live while open; a closed list is filled when it opens.
    if (!isVisible()) {
        return;
    }
    QLayout* rows = m_rows->layout();
    // takeAt(0) repeated until it returns null empties the layout. Every item here is a widget
    // added below, so widget() is not null. Old rows are hidden at once and deleted later from the
    // event loop.
    while (QLayoutItem* item = rows->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    rows->addWidget(checkRow("Microphone allowed",
                             m_sources.permissions.microphone() == MicrophoneState::granted,
                             m_rows));
    rows->addWidget(checkRow("Pasting allowed",
                             m_sources.permissions.accessibility() == AccessibilityState::granted,
                             m_rows));
    rows->addWidget(checkRow(
        "Model downloaded",
        m_sources.models.status(m_sources.settings.selectedModelId()).is(ModelStatus::Case::ready),
        m_rows));
    // Rows added to a parent that is already visible stay hidden until they are shown, so each one
    // is shown here.
    for (int i = 0; i < rows->count(); ++i) {
        rows->itemAt(i)->widget()->show();
    }
    // Resizes the window so its height follows the rows. popUp depends on that height.
    adjustSize();
}

void HelpChecklist::popUp() {
    if (!m_anchor) {
        return;
    }
    // show() runs first: showEvent refreshes and resizes, so height() below is the real height.
    show();
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    // It belongs to the window: hanging past the window's edge it would float over other
    // applications' windows.
    const QWidget* window = m_anchor->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    // Centred under the anchor and 8 pixels below it. For example, an anchor centred at x = 300
    // puts the left edge at 300 − 260 / 2 = 170.
    QPoint at(anchor.center().x() - checklistWidth / 2, anchor.bottom() + gapToAnchor);
    // If the list would pass the bottom of the window, it goes 8 pixels above the anchor instead,
    // but never above the window's top.
    if (at.y() + height() > area.bottom()) {
        at.setY(std::max(area.top(), anchor.top() - gapToAnchor - height()));
    }
    // Keeps the list inside the window horizontally. The std::max keeps the upper bound at or
    // above the lower one when the window is narrower than 260, as std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - checklistWidth)));
    move(at);
}

bool HelpChecklist::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const bool inside = widget == this || isAncestorOf(widget) ||
                            (m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget)));
        if (!inside) {
            hide();
        }
    }
    // Always false, so the press still reaches the widget that was clicked.
    return false;
}

void HelpChecklist::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface());
}

void HelpChecklist::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    qApp->installEventFilter(this);
}

void HelpChecklist::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}
