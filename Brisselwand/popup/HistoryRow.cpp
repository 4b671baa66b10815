/*
 * Shows one past dictation as a clickable row: a hairline on top, then a fixed-height box with the
 * text clamped to one line and the time at the trailing end. A click asks the popup to copy this
 * dictation. The popup's copiedIdChanged signal then makes every row re-run refreshTime, and only
 * the row whose id matches copiedId swaps its time for a green "Copied".
 */
#include "popup/HistoryRow.h"

#include "design/ClampedText.h"
#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "design/StyledLabel.h"
#include "overlay/OverlayClock.h"
#include "popup/PopupView.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HistoryRow::HistoryRow(PopupView& popup, Dictation dictation, QWidget* parent)
    : QAbstractButton(parent)
    , popup_(popup)
    , dictation_(std::move(dictation))
    , time_(new StyledLabel(QString(), Geist::font(Geist::Face::monoRegular, 11),
                            Palette::textSecondary())) {
    setAccessibleName(dictation_.text);
    setAccessibleDescription(StringTable::localized("Copy"));
    setCursor(Qt::PointingHandCursor);
    // The row keeps a fixed height, made of the hairline plus rowBox's fixed rowHeight, so it does
    // not stretch inside the list.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* text =
        new ClampedText(dictation_.text, Geist::font(Geist::Face::regular, 13), Palette::text(), 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Hairline);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(text, 1, Qt::AlignVCenter);
    row->addWidget(time_, 0, Qt::AlignVCenter);
    auto* rowBox = new QWidget;
    rowBox->setFixedHeight(rowHeight);
    rowBox->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rowBox);
    // The texts only show; the row takes every click, between the texts too.
    for (QWidget* child : {static_cast<QWidget*>(text), static_cast<QWidget*>(time_), rowBox}) {
        // Without this attribute the labels and the box would take the presses themselves, and the
        // button's clicked signal would not fire over them.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    connect(this, &QAbstractButton::clicked, this, [this] { popup_.copy(dictation_); });
    connect(&popup, &PopupView::copiedIdChanged, this, &HistoryRow::refreshTime);
    refreshTime();
}

QString HistoryRow::timeText() const {
    return time_->text();
}

void HistoryRow::refreshTime() {
    // This comparison picks the case. When copiedId equals this row's id the row shows green
    // "Copied"; any other value, including after the popup changes it again, brings back the
    // relative time in the secondary colour.
    const bool copied = popup_.copiedId() == dictation_.id;
    time_->setColor(copied ? Palette::green() : Palette::textSecondary());
    time_->setText(copied
                       ? StringTable::localized("Copied")
                       : PopupContent::relativeTime(dictation_.date, popup_.services().clock.now(),
                                                    QTimeZone::systemTimeZone(), QLocale()));
}

// QAbstractButton declares paintEvent pure, so an override is required; its body is empty because
// the child widgets draw the whole row.
void HistoryRow::paintEvent(QPaintEvent*) {
    // The children draw the row.
}
