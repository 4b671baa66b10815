/*
 * Implements the microphone onboarding page by overriding PermissionStep's hooks, each of which
 * reads the live MicrophoneState. notDetermined shows the listening copy and an Allow button that
 * asks the system directly. granted shows Continue, which advances to the next step. denied
 * switches to the blocked copy and recovery steps, with a button that opens the microphone page of
 * System Settings. The constructor forwards every microphoneChanged to permissionChanged as
 * granted or not, then draws the page once with redraw.
 */
#include "onboarding/MicrophoneStep.h"

#include "core/PermissionsManager.h"
#include "core/SystemSettings.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepText.h"
#include "overlay/SymbolView.h"
#include "platform/MicrophoneAccess.h"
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
constexpr char listeningBody[] = "Brisselwand hears you only between two presses of the shortcut. Sound becomes text in memory and is thrown away.";
constexpr char deniedBody[] = "It can only be turned back on in System Settings. This screen notices the change on its own.";
// clang-format on

constexpr qreal symbolSize = 13;
constexpr int symbolSpacing = 8;

} // namespace

MicrophoneStep::MicrophoneStep(StepNavigation& navigation, QWidget* parent)
    : MicrophoneStep(navigation, PermissionsManager::shared(), parent) {}

MicrophoneStep::MicrophoneStep(StepNavigation& navigation, PermissionsManager& permissions,
                               QWidget* parent)
    : PermissionStep(navigation, permissions, OnboardingStep::microphone, parent) {
    connect(&permissions, &PermissionsManager::microphoneChanged, this, [this] {
        // The state is read again inside the handler. Only granted counts as true.
        permissionChanged(this->permissions().microphone() == MicrophoneState::granted);
    });
    redraw();
}

void MicrophoneStep::describe(StepScaffoldSlots& content) const {
    content.eyebrow = StringTable::localized("Microphone");
    // Only denied gets the "blocked" flag and the recovery copy. notDetermined and granted share
    // the listening copy.
    if (permissions().microphone() == MicrophoneState::denied) {
        content.flag = StringTable::localized("blocked");
        // The string looked up has no full stop, so one is added here.
        content.title1 = StringTable::localized("Microphone is off") + QLatin1Char('.');
        content.title2 = StringTable::localized("macOS remembers “Don’t Allow”.");
        content.bodyText = StringTable::localized(deniedBody);
    } else {
        content.title1 = StringTable::localized("Let it listen.");
        content.title2 = StringTable::localized("Only when you ask.");
        content.bodyText = StringTable::localized(listeningBody);
    }
}

QList<QWidget*> MicrophoneStep::notchContent() const {
    const MicrophoneState state = permissions().microphone();
    auto* const mic = new QWidget;
    auto* const row = new QHBoxLayout(mic);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(symbolSpacing);
    // The slashed microphone symbol is used only when access is denied.
    const QString symbol =
        state == MicrophoneState::denied ? QStringLiteral("mic.slash") : QStringLiteral("mic");
    row->addWidget(new SymbolView(symbol, symbolSize, Palette::text(), symbolSize), 0,
                   Qt::AlignVCenter);
    row->addWidget(new QLabel(StringTable::localized("Mic")), 0, Qt::AlignVCenter);

    // Every state returns from inside the switch. The single-widget return below runs only if the
    // state holds a value outside the three listed.
    switch (state) {
    case MicrophoneState::notDetermined:
        return {mic, WindowNotch::spacer(),
                stateWord(StringTable::localized("not asked yet"), Palette::textSecondary())};
    case MicrophoneState::granted:
        return {mic, WindowNotch::spacer(),
                stateWord(StringTable::localized("Allowed").toLower(), Palette::green())};
    case MicrophoneState::denied:
        return {mic, WindowNotch::spacer(),
                stateWord(StringTable::localized("blocked"), Palette::amber())};
    }
    return {mic};
}

QList<QWidget*> MicrophoneStep::instructions() const {
    // Denied returns early with the recovery list and an amber waiting line. The other states get
    // the privacy list, plus a green line only when access is granted.
    if (permissions().microphone() == MicrophoneState::denied) {
        return {
            new NumberedList({
                {StringTable::localized("Open Privacy & Security"),
                 StringTable::localized("System Settings → Microphone")},
                {StringTable::localized("Turn on Brisselwand", "microphone"),
                 StringTable::localized("The switch next to the app")},
                {StringTable::localized("Come back here"),
                 StringTable::localized("No restart needed")},
            }),
            new WaitingLine(StringTable::localized("Waiting for access…"), Palette::amber()),
        };
    }
    QList<QWidget*> parts{new NumberedList({
        {StringTable::localized("Only between two presses"),
         StringTable::localized("Nothing listens in the background")},
        {StringTable::localized("No audio is saved"),
         StringTable::localized("Not to disk, not to any server")},
        {StringTable::localized("Any microphone"),
         StringTable::localized("Built-in, AirPods or USB")},
    })};
    if (permissions().microphone() == MicrophoneState::granted) {
        parts.append(
            new WaitingLine(StringTable::localized("Microphone is allowed"), Palette::green()));
    }
    return parts;
}

QAbstractButton* MicrophoneStep::makeSecondaryButton() {
    m_later = nullptr;
    // Denied offers no "Later". m_later is cleared first, so it stays null in that state.
    if (permissions().microphone() != MicrophoneState::denied) {
        m_later = makeSkipButton(StringTable::localized("Later"));
        connect(m_later, &QAbstractButton::clicked, this, [this] { navigation().nextStep(); });
    }
    return m_later;
}

const char* MicrophoneStep::primaryTitle() const {
    switch (permissions().microphone()) {
    case MicrophoneState::notDetermined:
        return "Allow";
    case MicrophoneState::granted:
        return "Continue";
    case MicrophoneState::denied:
        break;
    }
    // Denied leaves the switch and ends up here.
    return "Open Settings";
}

void MicrophoneStep::primaryAction() {
    switch (permissions().microphone()) {
    case MicrophoneState::notDetermined:
        // Only notDetermined can show the system's prompt; after a refusal the only way back is
        // through Settings.
        requestMicrophoneAccess();
        return;
    case MicrophoneState::granted:
        navigation().nextStep();
        return;
    case MicrophoneState::denied:
        openSettings(QString::fromLatin1(SettingsLink::microphone));
        return;
    }
}

// The sound server answers at once; the state is read again so the page shows the answer now
// rather than at the next poll.
void MicrophoneStep::requestMicrophoneAccess() {
    const bool granted =
        platform::requestMicrophoneAccess() == platform::MicrophoneAuthorization::granted;
    permissions().refresh();
    // Only a grant schedules the advance. A refusal keeps the user on this page.
    if (granted) {
        scheduleAdvance();
    }
}
