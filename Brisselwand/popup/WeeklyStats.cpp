/*
 * Shows this week's word count and saved minutes beside an upper-cased caption. The figures are
 * refreshed from the history store whenever its items change. The text itself comes from
 * PopupContent::weeklyStatsText with the current locale, so number formatting follows the user's
 * settings.
 */
#include "popup/WeeklyStats.h"

#include "core/HistoryStore.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/StyledLabel.h"
#include "popup/PopupContent.h"
#include "popup/PopupView.h"
#include "resources/StringTable.h"

#include <QGridLayout>
#include <QLocale>

WeeklyStats::WeeklyStats(PopupView& popup)
    : popup_(popup)
    , stats_(new StyledLabel(QString(), Geist::font(Geist::Face::regular, 13), Palette::text())) {
    // A grid, since only a grid lines its cells up on the first text baseline.
    auto* row = new QGridLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new StyledLabel(QLocale().toUpper(StringTable::localized("This week")),
                                   Geist::font(Geist::Face::monoRegular, 11, 0.9),
                                   Palette::textSecondary()),
                   0, 0, Qt::AlignBaseline);
    // The empty stretching middle column pushes the figures to the trailing edge, while both cells
    // stay on one baseline.
    row->setColumnStretch(1, 1);
    row->addWidget(stats_, 0, 2, Qt::AlignBaseline);

    connect(&popup.services().history, &HistoryStore::itemsChanged, this, &WeeklyStats::refresh);
    // Fills in the figures before the first paint.
    refresh();
}

QString WeeklyStats::text() const {
    return stats_->text();
}

void WeeklyStats::refresh() {
    const HistoryStore& history = popup_.services().history;
    stats_->setText(PopupContent::weeklyStatsText(history.wordsThisWeek(),
                                                  history.minutesSavedThisWeek(), QLocale()));
}
