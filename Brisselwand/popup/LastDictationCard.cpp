/*
 * Shows the newest history entry: a caption with its short time, up to four lines of selectable
 * text, a Copy button, and a clipboard note. The work is split over three methods. refresh follows
 * the history's last entry and then calls refreshCopied; refreshCopied follows the popup's
 * copiedId; refreshNote follows the coordinator's issue. The Copy click reads history.last() again
 * when it happens, so it copies whatever the history holds at that moment.
 */
#include "popup/LastDictationCard.h"

#include "core/HistoryStore.h"
#include "design/ClampedText.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/SecondaryButton.h"
#include "design/StyledLabel.h"
#include "dictation/RecordingCoordinator.h"
#include "popup/PopupView.h"
#include "popup/SectionCaption.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

constexpr int textLines = 4;

} // namespace

LastDictationCard::LastDictationCard(PopupView& popup)
    : popup_(popup)
    , caption_(new SectionCaption(StringTable::localized("Last"), QString()))
    , text_(new ClampedText(QString(), Geist::font(Geist::Face::regular, 14), Palette::text(),
                            textLines))
    , copy_(new SecondaryButton(StringTable::localized("Copy"), ButtonSize::small))
    , note_(new StyledLabel(StringTable::localized("Already in clipboard"),
                            Geist::font(Geist::Face::regular, 12), Palette::textSecondary())) {
    // Mouse and keyboard selection lets the user copy part of the text; the text stays read-only.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(caption_);
    column->addWidget(text_);
    auto* copyRow = new QHBoxLayout;
    copyRow->setContentsMargins(0, 4, 0, 0);
    copyRow->setSpacing(12);
    copyRow->addWidget(copy_);
    copyRow->addWidget(note_);
    copyRow->addStretch();
    column->addLayout(copyRow);

    const PopupServices& services = popup.services();
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        if (const auto last = popup_.services().history.last()) {
            popup_.copy(*last);
        }
    });
    connect(&services.history, &HistoryStore::lastChanged, this, &LastDictationCard::refresh);
    connect(&popup, &PopupView::copiedIdChanged, this, &LastDictationCard::refreshCopied);
    connect(&services.coordinator, &RecordingCoordinator::issueChanged, this,
            &LastDictationCard::refreshNote);
    // Only refresh and refreshNote run here. refresh calls refreshCopied itself when there is an
    // entry; with an empty history the button keeps its initial "Copy" title.
    refresh();
    refreshNote();
}

void LastDictationCard::refresh() {
    const auto last = popup_.services().history.last();
    if (!last) {
        // With an empty history the caption, the text and the button keep what they last showed.
        return;
    }
    caption_->setTrailing(
        PopupContent::shortTime(last->date, QTimeZone::systemTimeZone(), QLocale()));
    text_->setFullText(last->text);
    refreshCopied();
}

void LastDictationCard::refreshCopied() {
    const auto last = popup_.services().history.last();
    // copied needs both an entry and a matching id. For example, copiedId equal to last->id gives
    // "Copied". When a newer dictation arrives, refresh runs this again against the new id, and
    // the button turns back to "Copy".
    const bool copied = last && popup_.copiedId() == last->id;
    copy_->setText(copied ? StringTable::localized("Copied") : StringTable::localized("Copy"));
}

void LastDictationCard::refreshNote() {
    const auto issue = popup_.services().coordinator.issue();
    // The two accessibility issues are the cases where text lands on the clipboard instead of
    // being pasted. noModel, microphoneDenied and no issue all hide the note.
    note_->setVisible(issue == AppIssue::accessibilityMissing ||
                      issue == AppIssue::accessibilityStale);
}
