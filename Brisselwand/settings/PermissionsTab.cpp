/*
 * Builds the permissions page: two list rows whose accessory boxes are refilled from
 * PermissionsManager's current microphone and accessibility states, plus a wrapped note shown only
 * while accessibility is stale. update redoes both accessories and the note's visibility; it runs
 * once at construction and again on each of the manager's two change signals. The buttons either
 * ask for microphone access on a worker thread and then refresh the manager, open the desktop's
 * microphone settings, or send the router to the onboarding's accessibility step.
 */
#include "settings/PermissionsTab.h"

#include "core/PermissionsManager.h"
#include "core/SystemSettings.h"
#include "design/Geist.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/RowList.h"
#include "design/StatusDot.h"
#include "design/StyledLabel.h"
#include "platform/MicrophoneAccess.h"
#include "resources/StringTable.h"
#include "settings/AccessoryBox.h"
#include "settings/OffMainThread.h"
#include "shell/AppRouter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr qreal rowHeight = 64;
constexpr int accessorySpacing = 16; // the list row's own spacing
constexpr int labelSpacing = 8;
constexpr qreal dotSize = 8;
constexpr qreal textSize = 13;
// Space above the note, given as its top margin because the column itself has no spacing.
constexpr int noteTop = 16;
// clang-format off
constexpr char staleNote[] = "Since the last update macOS still trusts the old copy of the app. Fix walks you through it in three steps.";
// clang-format on

QLabel* secondaryText(const QString& content, QWidget* parent = nullptr) {
    return new StyledLabel(content, Geist::font(Geist::Face::regular, textSize),
                           Palette::textSecondary(), parent);
}

} // namespace

PermissionsTab::PermissionsTab(PermissionsManager& permissions, AppRouter& router, QWidget* parent)
    : QWidget(parent)
    , permissions_(permissions)
    , router_(router)
    , microphone_(new AccessoryBox(accessorySpacing))
    , accessibility_(new AccessoryBox(accessorySpacing))
    , note_(secondaryText(StringTable::localized(staleNote), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RowList(
        {
            new ListRow(std::nullopt, StringTable::localized("Microphone"),
                        StringTable::localized("To hear you while you dictate"), rowHeight,
                        {microphone_}),
            new ListRow(std::nullopt, StringTable::localized("Accessibility"),
                        StringTable::localized("To press ⌘V for you in other apps"), rowHeight,
                        {accessibility_}),
        },
        this));
    // The note wraps instead of widening the tab.
    note_->setWordWrap(true);
    note_->setContentsMargins(0, noteTop, 0, 0);
    column->addWidget(note_);
    column->addStretch(1);

    connect(&permissions_, &PermissionsManager::microphoneChanged, this, &PermissionsTab::update);
    connect(&permissions_, &PermissionsManager::accessibilityChanged, this,
            &PermissionsTab::update);
    update();
}

// No margins, and both parts vertically centred, so the label lines up with the buttons beside it
// in the accessory.
QWidget* PermissionsTab::statusLabel(const QColor& color, const QString& text) {
    auto* label = new QWidget;
    auto* line = new QHBoxLayout(label);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(labelSpacing);
    line->addWidget(new StatusDot(color, false, dotSize, label), 0, Qt::AlignVCenter);
    line->addWidget(secondaryText(text, label), 0, Qt::AlignVCenter);
    return label;
}

QList<QWidget*> PermissionsTab::microphoneAccessory() {
    // The action is a generic parameter, so each case can pass its own lambda.
    const auto button = [this](const char* title, auto action) {
        auto* button = new PrimaryButton(StringTable::localized(title),
                                         {ButtonSize::small, std::nullopt, std::nullopt, false});
        connect(button, &QAbstractButton::clicked, this, action);
        return button;
    };
    // Undetermined offers only Allow; denied shows "Off" with a way to the desktop's settings;
    // granted shows only the word.
    switch (permissions_.microphone()) {
    case MicrophoneState::notDetermined:
        return {button("Allow", [this] { requestMicrophoneAccess(); })};
    case MicrophoneState::granted:
        return {statusLabel(Palette::green(), StringTable::localized("Allowed"))};
    case MicrophoneState::denied:
        return {statusLabel(Palette::amber(), StringTable::localized("Off")),
                button("Open Settings", [] { openMicrophoneSettings(); })};
    }
    // Reached only for a state outside the listed cases; the accessory is then empty.
    return {};
}

QList<QWidget*> PermissionsTab::accessibilityAccessory() {
    // Any state but granted gets the Fix button; stale reads "Needs a reset" and the rest read
    // "Off".
    const AccessibilityState state = permissions_.accessibility();
    if (state == AccessibilityState::granted) {
        return {statusLabel(Palette::green(), StringTable::localized("Allowed"))};
    }
    auto* fix = new PrimaryButton(StringTable::localized("Fix"),
                                  {ButtonSize::small, std::nullopt, std::nullopt, false});
    connect(fix, &QAbstractButton::clicked, this, &PermissionsTab::fixAccessibility);
    return {statusLabel(Palette::amber(),
                        StringTable::localized(state == AccessibilityState::stale ? "Needs a reset"
                                                                                  : "Off")),
            fix};
}

// Either signal rebuilds both rows, since rebuilding one without the other would leave it
// unchanged anyway.
void PermissionsTab::update() {
    microphone_->setWidgets(microphoneAccessory());
    accessibility_->setWidgets(accessibilityAccessory());
    note_->setVisible(permissions_.accessibility() == AccessibilityState::stale);
}

void PermissionsTab::requestMicrophoneAccess() {
    // Reaching the sound server can take a moment; the answer itself is not needed, the state is
    // read again once it came.
    PermissionsManager* const permissions = &permissions_;
    runOffMainThread<int>(
        *this,
        [] {
            platform::requestMicrophoneAccess();
            // A dummy result: the helper needs a value to deliver before done runs.
            return 0;
        },
        [permissions](const int&) { permissions->refresh(); });
}

void PermissionsTab::openMicrophoneSettings() {
    // The link constant is converted from Latin-1 before the desktop's settings are opened.
    openSettings(QString::fromLatin1(SettingsLink::microphone));
}

void PermissionsTab::fixAccessibility() {
    // Hands the repair to the onboarding flow, starting at its accessibility step.
    router_.showOnboarding(OnboardingStep::accessibility);
}
