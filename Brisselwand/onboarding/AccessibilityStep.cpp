#include "onboarding/AccessibilityStep.h"

#include "core/PermissionsManager.h"
#include "core/SystemSettings.h"
#include "design/Keycap.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SecondaryButton.h"
#include "onboarding/AccessibilitySettingsMock.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepText.h"
#include "resources/StringTable.h"
#include "shell/NumberedList.h"
#include "shell/StepScaffold.h"
#include "shell/WaitingLine.h"
#include "shell/WindowNotch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// clang-format off
constexpr char typingBody[] = "To put text into other apps, Brisselwand presses ⌘V for you. macOS calls this Accessibility access.";
constexpr char staleBody[] = "After an update macOS still trusts the previous build. Add the app again and pasting works.";
// clang-format on

constexpr int keySpacing = 4;
constexpr int pasteLeadingPadding = 4;

} // namespace

AccessibilityStep::AccessibilityStep(StepNavigation& navigation, QWidget* parent)
    : AccessibilityStep(navigation, PermissionsManager::shared(), parent) {}

AccessibilityStep::AccessibilityStep(StepNavigation& navigation, PermissionsManager& permissions,
                                     QWidget* parent)
    : PermissionStep(navigation, OnboardingStep::accessibility, parent)
    , m_permissions(permissions) {
    connect(&m_permissions, &PermissionsManager::accessibilityChanged, this,
            &AccessibilityStep::accessibilityChanged);
    redraw();
}

void AccessibilityStep::redraw() {
    const bool stale = m_permissions.accessibility() == AccessibilityState::stale;
    StepScaffoldSlots content;
    content.eyebrow = StringTable::localized("Accessibility");
    if (stale) {
        content.flag = StringTable::localized("Needs a reset").toLower();
        content.title1 = StringTable::localized("The switch is on.");
        content.title2 = StringTable::localized("But for an old copy.");
        content.bodyText = StringTable::localized(staleBody);
    } else {
        content.title1 = StringTable::localized("Let it type.");
        content.title2 = StringTable::localized("Only ⌘V, nothing else.");
        content.bodyText = StringTable::localized(typingBody);
    }
    content.onBack = [this] { navigation().previousStep(); };
    content.notch = notchContent();
    content.right = instructions();
    content.trailing = buttons();
    showPage(new StepScaffold(std::move(content)));
}

QList<QWidget*> AccessibilityStep::notchContent() const {
    auto* const paste = new QWidget;
    auto* const keys = new QHBoxLayout(paste);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(keySpacing);
    keys->addWidget(new Keycap(StringTable::localized("⌘")), 0, Qt::AlignVCenter);
    keys->addWidget(new Keycap(QStringLiteral("V")), 0, Qt::AlignVCenter);
    keys->addSpacing(pasteLeadingPadding);
    keys->addWidget(new QLabel(StringTable::localized("Paste")), 0, Qt::AlignVCenter);

    QLabel* word = nullptr;
    switch (m_permissions.accessibility()) {
    case AccessibilityState::granted:
        word = stateWord(StringTable::localized("Allowed").toLower(), Palette::green());
        break;
    case AccessibilityState::missing:
        word = m_requested
                   ? stateWord(StringTable::localized("waiting"), Palette::textSecondary())
                   : stateWord(StringTable::localized("Off").toLower(), Palette::textSecondary());
        break;
    case AccessibilityState::stale:
        word = stateWord(StringTable::localized("old copy"), Palette::amber());
        break;
    }
    return {paste, WindowNotch::spacer(), word};
}

QWidget* AccessibilityStep::instructions() const {
    const AccessibilityState state = m_permissions.accessibility();
    auto* const panel = new QWidget;
    auto* const column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AccessibilitySettingsMock(state));
    if (state == AccessibilityState::stale) {
        column->addWidget(new NumberedList({
            {StringTable::localized("Select Brisselwand, press −"),
             StringTable::localized("Removes the old copy")},
            {StringTable::localized("Press +, pick it in Applications"),
             StringTable::localized("Adds the current one")},
            {StringTable::localized("Come back here"),
             StringTable::localized("We check on our own")},
        }));
    } else {
        column->addWidget(new NumberedList({
            {StringTable::localized("Open Settings", "accessibility"),
             StringTable::localized("The right page opens on its own")},
            {StringTable::localized("Turn on Brisselwand", "accessibility"),
             StringTable::localized("No restart needed", "accessibility")},
        }));
    }
    if (state == AccessibilityState::granted) {
        column->addWidget(
            new WaitingLine(StringTable::localized("Pasting is allowed"), Palette::green()));
    } else if (m_requested || state == AccessibilityState::stale) {
        column->addWidget(
            new WaitingLine(StringTable::localized("Waiting for the switch…"), Palette::amber()));
    }
    return panel;
}

QList<QWidget*> AccessibilityStep::buttons() {
    const AccessibilityState state = m_permissions.accessibility();
    QList<QWidget*> buttons;
    m_secondary = nullptr;
    if (state == AccessibilityState::stale) {
        m_secondary =
            new SecondaryButton(StringTable::localized("Show in Finder"), ButtonSize::medium);
        connect(m_secondary, &QAbstractButton::clicked, this, [] { revealAppInFinder(); });
    } else if (state == AccessibilityState::missing) {
        m_secondary = makeSkipButton(StringTable::localized("Later"));
        connect(m_secondary, &QAbstractButton::clicked, this, [this] { navigation().nextStep(); });
    }
    if (m_secondary != nullptr) {
        buttons.append(m_secondary);
    }
    m_primary = makeMainButton(StringTable::localized(
        state == AccessibilityState::granted ? "Continue" : "Open Settings"));
    connect(m_primary, &QAbstractButton::clicked, this, &AccessibilityStep::primaryAction);
    buttons.append(m_primary);
    return buttons;
}

void AccessibilityStep::primaryAction() {
    if (m_permissions.accessibility() == AccessibilityState::granted) {
        navigation().nextStep();
        return;
    }
    const bool changed = !m_requested;
    m_requested = true;
    m_permissions.requestAccessibility();
    if (changed) {
        redraw();
    }
}

void AccessibilityStep::accessibilityChanged() {
    if (m_permissions.accessibility() == AccessibilityState::granted) {
        scheduleAdvance();
    }
    redraw();
}
