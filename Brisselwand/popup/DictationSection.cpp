/*
 * Builds the popup's dictation control: a large primary button that calls the popup's startStop,
 * with the shortcut's key caps drawn inside it, and a centred hint label below it. Each of the
 * three refresh methods pulls one piece of state (the coordinator's phase, the shared shortcut
 * store's key caps, the settings' hold key) and is connected to the matching change signal. All
 * three also run once at the end of the constructor, so the widgets start filled instead of
 * staying blank until the first signal.
 */
#include "popup/DictationSection.h"

#include "core/AppSettings.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/StyledLabel.h"
#include "dictation/HotkeyManager.h"
#include "dictation/RecordingCoordinator.h"
#include "popup/PopupContent.h"
#include "popup/PopupView.h"
#include "resources/StringTable.h"

#include <QVBoxLayout>

DictationSection::DictationSection(PopupView& popup)
    : popup_(popup)
    , button_(new PrimaryButton(QString(), {ButtonSize::large, std::nullopt, std::nullopt, true}))
    , holdHint_(new StyledLabel(QString(), Geist::font(Geist::Face::regular, 12),
                                Palette::textSecondary())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(button_);
    column->addWidget(holdHint_, 0, Qt::AlignHCenter);

    const PopupServices& services = popup.services();
    connect(button_, &QAbstractButton::clicked, &popup, &PopupView::startStop);
    connect(&services.coordinator, &RecordingCoordinator::phaseChanged, this,
            &DictationSection::refreshButton);
    connect(&ShortcutStore::shared(), &ShortcutStore::shortcutChanged, this,
            &DictationSection::refreshKeycaps);
    connect(&services.settings, &AppSettings::holdKeyChanged, this,
            &DictationSection::refreshHoldHint);
    refreshButton();
    refreshKeycaps();
    refreshHoldHint();
}

void DictationSection::refreshButton() {
    const auto phase = popup_.services().coordinator.phase().kind;
    button_->setText(PopupContent::dictationButtonTitle(phase));
    // The button is disabled only while transcribing. While idle or recording it stays clickable,
    // and its title comes from PopupContent::dictationButtonTitle.
    button_->setEnabled(phase != RecordingCoordinator::Phase::Kind::transcribing);
}

void DictationSection::refreshKeycaps() {
    // The modifier symbols read as this desktop names its keys.
    QStringList keycaps;
    // Each label from shortcutKeycaps is used as a string table key and converted to UTF-8 for the
    // lookup. A key cap with a localized entry shows the translation, and the button gets the caps
    // in the same order.
    for (const QString& label : shortcutKeycaps()) {
        keycaps.append(StringTable::localized(label.toUtf8().constData()));
    }
    button_->setKeycaps(keycaps);
}

void DictationSection::refreshHoldHint() {
    const HoldKey key = popup_.services().settings.holdKey();
    // With HoldKey::off the hint is hidden, but its text is still set, so the label always holds
    // the text for the current key.
    holdHint_->setVisible(key != HoldKey::off);
    holdHint_->setText(StringTable::format("or hold %@ while you talk", {holdKeyLabel(key)}));
}
