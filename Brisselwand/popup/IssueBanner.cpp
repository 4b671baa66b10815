/*
 * Shows the coordinator's current issue as a rounded banner with an amber border: a dot and a
 * title, a body with no line limit, and a small button. On each issueChanged, refresh copies the
 * issue from the coordinator and fills the three texts from PopupContent::bannerTexts. A click on
 * the button hands that stored issue to the popup's handleIssue, so the action matches the texts
 * last shown. paintEvent draws the surface and outline behind the child widgets.
 */
#include "popup/IssueBanner.h"

#include "design/AccessibilityHidden.h"
#include "design/ClampedText.h"
#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/StatusDot.h"
#include "design/StyledLabel.h"
#include "dictation/RecordingCoordinator.h"
#include "popup/PopupContent.h"
#include "popup/PopupView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int padding = 12;
constexpr qreal cornerRadius = 10;
// The border is amber at 35% opacity and 1 px wide.
constexpr qreal borderOpacity = 0.35;

} // namespace

IssueBanner::IssueBanner(PopupView& popup)
    : popup_(popup)
    , title_(new StyledLabel(QString(), Geist::font(Geist::Face::medium, 13), Palette::text()))
    , body_(new ClampedText(QString(), Geist::font(Geist::Face::regular, 12),
                            Palette::textSecondary(), ClampedText::unlimited))
    , button_(new PrimaryButton(QString(), {ButtonSize::small})) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* dot = new StatusDot(Palette::amber(), false, 8);
    hideFromAccessibility(*dot); // the title says what the colour says
    titleRow->addWidget(dot, 0, Qt::AlignVCenter);
    titleRow->addWidget(title_, 1, Qt::AlignVCenter);
    texts->addLayout(titleRow);
    texts->addWidget(body_);
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);

    connect(button_, &QAbstractButton::clicked, this, [this] {
        // issue_ is empty whenever the coordinator reports no issue, so a click at that time does
        // nothing.
        if (issue_) {
            popup_.handleIssue(*issue_);
        }
    });
    connect(&popup.services().coordinator, &RecordingCoordinator::issueChanged, this,
            &IssueBanner::refresh);
    refresh();
}

void IssueBanner::refresh() {
    issue_ = popup_.services().coordinator.issue();
    // With no issue only issue_ is cleared, which turns off the click action above; the title,
    // body and button keep their last texts.
    if (!issue_) {
        return;
    }
    const PopupContent::BannerTexts texts = PopupContent::bannerTexts(*issue_);
    title_->setText(texts.title);
    body_->setFullText(texts.body);
    button_->setText(texts.button);
}

void IssueBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The fill and the stroke use the same rect and radius, so the outline lies exactly on the
    // edge of the filled shape.
    painter.fillPath(ContinuousShape::roundedRect(box, cornerRadius), Palette::surface());
    painter.strokePath(ContinuousShape::outline(box, cornerRadius),
                       QPen(withOpacity(Palette::amber(), borderOpacity), 1));
}
