/*
 * Builds the two-column step page. makeLeftColumn stacks heading, title and paragraph in a
 * fixed-width column. The constructor sets that column beside the right panel, then uses an
 * expanding spacer to push the hairline and bottom bar down. The notch is laid over everything and
 * recentred on each resize. makeMainButton and makeSkipButton make the bar's buttons.
 */
#include "shell/StepScaffold.h"

#include "design/AccessibleText.h"
#include "design/BodyText.h"
#include "design/DisplayTitle.h"
#include "design/Eyebrow.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/TextButton.h"
#include "resources/StringTable.h"
#include "shell/DefaultButtonShortcut.h"
#include "shell/WindowNotch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int eyebrowBottomPadding = 16;
constexpr qreal titleSize = 48;
constexpr qreal bodySize = 16;
constexpr int bodyTopPadding = 24;
constexpr int minimumGapAboveBar = 32;
constexpr int barTopPadding = 32;
constexpr int barSpacing = 16;
constexpr qreal skipButtonHeight = 36;
constexpr qreal mainButtonMinWidth = 200;

QWidget* makeLeftColumn(const StepScaffoldSlots& content, QWidget* parent) {
    auto* const column = new QWidget(parent);
    column->setFixedWidth(StepScaffold::columnWidth);
    auto* const layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* const eyebrow = new Eyebrow(content.eyebrow, content.flag, Palette::amber(), column);
    // With a flag, assistive tools get the eyebrow's displayed text and displayed flag joined by "
    // · "; without one, only the text.
    exposeAsText(*eyebrow, content.flag ? eyebrow->displayText() + QStringLiteral(" · ") +
                                              eyebrow->displayFlag()
                                        : eyebrow->displayText());
    layout->addWidget(eyebrow);
    layout->addSpacing(eyebrowBottomPadding);

    auto* const title =
        new DisplayTitle(content.title1, content.title2, titleSize, Qt::AlignLeading, column);
    // Both title lines are exposed as one text split by a newline; an empty second line leaves
    // just the first.
    exposeAsText(*title, content.title2.isEmpty()
                             ? content.title1
                             : content.title1 + QLatin1Char('\n') + content.title2);
    layout->addWidget(title);
    layout->addSpacing(bodyTopPadding);

    auto* const body = new BodyText(content.bodyText, bodySize, column);
    exposeAsText(*body, content.bodyText);
    layout->addWidget(body);
    return column;
}

} // namespace

StepScaffold::StepScaffold(StepScaffoldSlots content, QWidget* parent) : QWidget(parent) {
    auto* const page = new QVBoxLayout(this);
    page->setContentsMargins(sidePadding, topPadding, sidePadding, bottomPadding);
    page->setSpacing(0);

    auto* const columns = new QHBoxLayout;
    columns->setSpacing(columnGap);
    m_column = makeLeftColumn(content, this);
    columns->addWidget(m_column, 0, Qt::AlignTop);
    // Without a given panel, an empty widget takes its place so the columns keep their shape;
    // setParent makes the scaffold own either one.
    m_right = content.right != nullptr ? content.right : new QWidget;
    m_right->setParent(this);
    // Only the horizontal policy is forced to Expanding; the panel keeps its own vertical policy.
    // With stretch 1, the panel takes all spare width.
    m_right->setSizePolicy(QSizePolicy::Expanding, m_right->sizePolicy().verticalPolicy());
    columns->addWidget(m_right, 1, Qt::AlignTop);
    page->addLayout(columns);

    // The expanding spacer absorbs spare height, which keeps the bar at the bottom and leaves at
    // least 32 between the content and the hairline.
    page->addSpacerItem(
        new QSpacerItem(0, minimumGapAboveBar, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(new Hairline(this));

    m_bottomBar = new QWidget(this);
    auto* const bar = new QHBoxLayout(m_bottomBar);
    bar->setContentsMargins(0, barTopPadding, 0, 0);
    bar->setSpacing(barSpacing);
    // A back button exists only when onBack is set; its label falls back to the localized "Back".
    if (content.onBack) {
        const QString title = content.backTitle.value_or(StringTable::localized("Back"));
        m_back = makeSkipButton(title, m_bottomBar);
        connect(m_back, &QAbstractButton::clicked, this, content.onBack);
        bar->addWidget(m_back, 0, Qt::AlignVCenter);
    }
    // The stretch pushes the trailing items to the right end; without a back button, the bar holds
    // only them.
    bar->addStretch(1);
    // Trailing widgets are reparented into the bar in list order, so the last one in the list ends
    // up rightmost.
    for (QWidget* item : content.trailing) {
        item->setParent(m_bottomBar);
        bar->addWidget(item, 0, Qt::AlignVCenter);
    }
    page->addWidget(m_bottomBar);

    // The notch lies over the page, not in its flow.
    m_notch = new WindowNotch(content.notch, this);
    m_notch->raise();
}

void StepScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout does not place the notch, so each resize recentres it at the top. Example: a
    // width of 1000 and a notch 200 wide give x = 400.
    m_notch->move((width() - m_notch->width()) / 2, 0);
}

PrimaryButton* makeMainButton(const QString& title, QWidget* parent) {
    auto* const button = new PrimaryButton(
        title, {ButtonSize::large, QStringLiteral("↵"), mainButtonMinWidth, false}, parent);
    DefaultButtonShortcut::markDefault(*button);
    return button;
}

QAbstractButton* makeSkipButton(const QString& title, QWidget* parent) {
    return new TextButton(title, {false, skipButtonHeight}, parent);
}
