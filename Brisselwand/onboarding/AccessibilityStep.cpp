/*
 * Implements the accessibility onboarding page by overriding PermissionStep's hooks: copy, notch,
 * instructions, secondary button and primary button. Each hook reads the live AccessibilityState
 * from PermissionsManager, so what it builds depends only on that state and on m_requested.
 * m_requested becomes true the first time the primary button asks for trust; in the missing state
 * it turns on the "waiting" word and the waiting line. The constructor forwards every
 * accessibilityChanged to permissionChanged and draws the page once with redraw.
 */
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

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// clang-format off
constexpr char typingBody[] = "To put text into other apps, Brisselwand presses ⌘V for you. macOS calls this Accessibility access.";
constexpr char staleBody[] = "After an update macOS still trusts the previous build. Add the app again and pasting works.";
// clang-format on

constexpr int keySpacing = 4;
constexpr int pasteLeadingPadding = 4;

} // namespace

// Delegates to the full constructor with the shared PermissionsManager. The second constructor
// takes any manager instead.
AccessibilityStep::AccessibilityStep(StepNavigation& navigation, QWidget* parent)
    : AccessibilityStep(navigation, PermissionsManager::shared(), parent) {}

AccessibilityStep::AccessibilityStep(StepNavigation& navigation, PermissionsManager& permissions,
                                     QWidget* parent)
    : PermissionStep(navigation, permissions, OnboardingStep::accessibility, parent) {
    // The state is read again inside the handler instead of being taken from the signal. Only
    // granted counts as true, so a change between missing and stale reports false.
    connect(&permissions, &PermissionsManager::accessibilityChanged, this, [this] {
        permissionChanged(this->permissions().accessibility() == AccessibilityState::granted);
    });
    redraw();
}

void AccessibilityStep::describe(StepScaffoldSlots& content) const {
    content.eyebrow = StringTable::localized("Accessibility");
    // Only stale gets the "Needs a reset" flag and the recovery copy. Missing and granted share
    // the typing copy.
    if (permissions().accessibility() == AccessibilityState::stale) {
        content.flag = StringTable::localized("Needs a reset").toLower();
        content.title1 = StringTable::localized("The switch is on.");
        content.title2 = StringTable::localized("But for an old copy.");
        content.bodyText = StringTable::localized(staleBody);
    } else {
        content.title1 = StringTable::localized("Let it type.");
        content.title2 = StringTable::localized("Only ⌘V, nothing else.");
        content.bodyText = StringTable::localized(typingBody);
    }
}

QList<QWidget*> AccessibilityStep::notchContent() const {
    // These widgets are created without a parent, so none of them has an owner until the caller
    // puts it into a layout.
    auto* const paste = new QWidget;
    auto* const keys = new QHBoxLayout(paste);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(keySpacing);
    keys->addWidget(new Keycap(StringTable::localized("⌘")), 0, Qt::AlignVCenter);
    keys->addWidget(new Keycap(QStringLiteral("V")), 0, Qt::AlignVCenter);
    keys->addSpacing(pasteLeadingPadding);
    keys->addWidget(new QLabel(StringTable::localized("Paste")), 0, Qt::AlignVCenter);

    QLabel* word = nullptr;
    switch (permissions().accessibility()) {
    case AccessibilityState::granted:
        word = stateWord(StringTable::localized("Allowed").toLower(), Palette::green());
        break;
    case AccessibilityState::missing:
        // While trust is missing, the word changes from "off" to "waiting" once primaryAction has
        // asked for trust.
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

QList<QWidget*> AccessibilityStep::instructions() const {
    const AccessibilityState state = permissions().accessibility();
    // The settings mock always comes first. After it comes the remove-and-add list for stale, or
    // the two-step list otherwise. Then a green line for granted, an amber line for stale, or an
    // amber line for missing only after a request. Missing with no request gets no line.
    QList<QWidget*> parts{new AccessibilitySettingsMock(state)};
    if (state == AccessibilityState::stale) {
        parts.append(new NumberedList({
            {StringTable::localized("Select Brisselwand, press −"),
             StringTable::localized("Removes the old copy")},
            {StringTable::localized("Press +, pick it in Applications"),
             StringTable::localized("Adds the current one")},
            {StringTable::localized("Come back here"),
             StringTable::localized("We check on our own")},
        }));
    } else {
        parts.append(new NumberedList({
            {StringTable::localized("Open Settings", "accessibility"),
             StringTable::localized("The right page opens on its own")},
            {StringTable::localized("Turn on Brisselwand", "accessibility"),
             StringTable::localized("No restart needed", "accessibility")},
        }));
    }
    if (state == AccessibilityState::granted) {
        parts.append(
            new WaitingLine(StringTable::localized("Pasting is allowed"), Palette::green()));
    } else if (m_requested || state == AccessibilityState::stale) {
        parts.append(
            new WaitingLine(StringTable::localized("Waiting for the switch…"), Palette::amber()));
    }
    return parts;
}

QAbstractButton* AccessibilityStep::makeSecondaryButton() {
    // Cleared on every build, so that in the granted state secondaryButton() returns null rather
    // than a button from an earlier build.
    m_secondary = nullptr;
    switch (permissions().accessibility()) {
    case AccessibilityState::stale:
        m_secondary =
            new SecondaryButton(StringTable::localized("Show in Finder"), ButtonSize::medium);
        // Shows the current bundle in Finder, so it can be picked after pressing + in the list.
        connect(m_secondary, &QAbstractButton::clicked, this, [] { revealAppInFinder(); });
        break;
    case AccessibilityState::missing:
        m_secondary = makeSkipButton(StringTable::localized("Later"));
        connect(m_secondary, &QAbstractButton::clicked, this, [this] { navigation().nextStep(); });
        break;
    case AccessibilityState::granted:
        break;
    }
    return m_secondary;
}

const char* AccessibilityStep::primaryTitle() const {
    // Granted moves on. Both missing and stale send the user to Settings.
    return permissions().accessibility() == AccessibilityState::granted ? "Continue"
                                                                        : "Open Settings";
}

void AccessibilityStep::primaryAction() {
    if (permissions().accessibility() == AccessibilityState::granted) {
        navigation().nextStep();
        return;
    }
    // requestAccessibility runs on every press. The page is redrawn only the first time, because
    // only the change of m_requested from false to true alters what it shows.
    const bool changed = !m_requested;
    m_requested = true;
    permissions().requestAccessibility();
    if (changed) {
        redraw();
    }
}
