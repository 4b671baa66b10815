#include "popup/HistorySection.h"

#include "core/HistoryStore.h"
#include "design/Hairline.h"
#include "popup/HistoryRow.h"
#include "popup/PopupContent.h"
#include "popup/PopupView.h"
#include "popup/SectionCaption.h"
#include "resources/StringTable.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

HistorySection::HistorySection(PopupView& popup)
    : popup_(popup)
    , caption_(new SectionCaption(StringTable::localized("History"), QString()))
    , list_(new QScrollArea) {
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    // A thin, quiet scroll bar on the dark popup (only the bar is styled, so that the rows keep
    // their own text colours).
    list_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 0.16); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(caption_);
    column->addWidget(list_);

    connect(&popup.services().history, &HistoryStore::itemsChanged, this,
            &HistorySection::scheduleRebuild);
    rebuild();
}

void HistorySection::scheduleRebuild() {
    // Rebuilt on the next pass of the event loop: the rows may be in the middle of handling
    // something that changed the history.
    if (!rebuildPending_) {
        rebuildPending_ = true;
        QMetaObject::invokeMethod(this, &HistorySection::rebuild, Qt::QueuedConnection);
    }
}

void HistorySection::rebuild() {
    rebuildPending_ = false;
    const QList<Dictation> items = popup_.services().history.items();
    caption_->setTrailing(QString::number(items.size()));

    // Only the newest entries the history keeps get a row: a longer list comes from a damaged or
    // foreign file, and a row for each of its entries would hold the popup up for minutes.
    const qsizetype shown = std::min(items.size(), HistoryStore::capacity);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 1; i < shown; ++i) {
        column->addWidget(new HistoryRow(popup_, items.at(i)));
    }
    column->addWidget(new Hairline);
    column->addStretch();
    if (QWidget* old = list_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    list_->setWidget(rows);
    rows->setAutoFillBackground(false); // the scroll area fills what it is given
    list_->setFixedHeight(PopupContent::historyListHeight(std::max<qsizetype>(shown - 1, 0)));
}
