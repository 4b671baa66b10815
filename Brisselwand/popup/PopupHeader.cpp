/*
 * Builds the popup's header row and keeps its status line and dot in step with the services. The
 * constructor lays out the product name above a row holding the dot and the status label. It then
 * connects five change signals from the coordinator, the model manager and the settings to
 * refresh, and calls refresh once so the header already shows the current state. Each refresh asks
 * the popup for one fresh snapshot of status inputs and derives both the text and the colour from
 * that same snapshot, so the two always describe the same state.
 */
#include "popup/PopupHeader.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "design/AccessibilityHidden.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/StatusDot.h"
#include "design/StyledLabel.h"
#include "dictation/RecordingCoordinator.h"
#include "popup/PopupView.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

PopupHeader::PopupHeader(PopupView& popup)
    : popup_(popup)
    , dot_(new StatusDot(Palette::green(), false, 6))
    , status_(new StyledLabel(QString(), Geist::font(Geist::Face::monoRegular, 11, 0.4),
                              Palette::textSecondary())) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    hideFromAccessibility(*dot_); // the status line says what the colour says
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new StyledLabel(StringTable::localized("Brisselwand"),
                                     Geist::font(Geist::Face::semiBold, 13), Palette::text()));
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 0, Qt::AlignVCenter);
    texts->addLayout(statusRow);
    row->addLayout(texts);
    // The stretch after the texts keeps them at the leading edge of the row.
    row->addStretch();

    const PopupServices& services = popup.services();
    connect(&services.coordinator, &RecordingCoordinator::phaseChanged, this,
            &PopupHeader::refresh);
    connect(&services.coordinator, &RecordingCoordinator::loadStateChanged, this,
            &PopupHeader::refresh);
    connect(&services.coordinator, &RecordingCoordinator::issueChanged, this,
            &PopupHeader::refresh);
    connect(&services.models, &ModelManager::statusesChanged, this, &PopupHeader::refresh);
    connect(&services.settings, &AppSettings::selectedModelIdChanged, this, &PopupHeader::refresh);
    // Without this first call the label would stay empty until one of the connected signals fired.
    refresh();
}

QString PopupHeader::statusLine() const {
    return status_->text();
}

QColor PopupHeader::dotColor() const {
    return dot_->color();
}

void PopupHeader::refresh() {
    const PopupContent::StatusInputs inputs = popup_.statusInputs();
    // Upper-casing goes through QLocale, so the case mapping follows the user's locale. statusLine
    // returns this upper-cased text, not the raw status text.
    status_->setText(QLocale().toUpper(PopupContent::statusText(inputs)));
    dot_->setColor(PopupContent::statusColor(inputs));
}
