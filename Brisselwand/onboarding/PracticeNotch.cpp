/*
 * Builds the practice notch's row from the coordinator's phase and, when idle, from the model
 * status, both permissions and the shortcut. Every relevant signal leads to rebuild. rebuild first
 * computes a short key for what would be shown and returns early when it matches the last one.
 * Otherwise it empties the row and lays out new widgets for the phase. idleStateText is static so
 * that it can be asked with any set of sources.
 */
#include "onboarding/PracticeNotch.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/AccessibleText.h"
#include "design/KeycapRow.h"
#include "design/Palette.h"
#include "design/StatusDot.h"
#include "dictation/RecordingCoordinator.h"
#include "dictation/ShortcutStore.h"
#include "onboarding/ShortcutKeys.h"
#include "onboarding/StepText.h"
#include "overlay/ElapsedText.h"
#include "overlay/LevelBars.h"
#include "overlay/NotchModel.h"
#include "resources/StringTable.h"
#include "shell/WindowNotch.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel* secondaryText(const QString& text) {
    return stateWord(text, Palette::textSecondary());
}

} // namespace

PracticeNotch::PracticeNotch(Sources sources, QWidget* parent)
    : QWidget(parent)
    , m_sources(sources) {
    // It fills the notch's row, so that its own gap pushes the last item to the end.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(WindowNotch::contentSpacing);
    // The phase changes from the coordinator's own handlers, never from a control in here, so
    // the contents can be replaced at once.
    connect(&m_sources.coordinator, &RecordingCoordinator::phaseChanged, this,
            &PracticeNotch::rebuild);
    // Model statuses, the selected model, the shortcut and both permissions feed only the idle
    // texts, but each still calls rebuild; the key comparison turns the unchanged cases into
    // no-ops.
    connect(&m_sources.models, &ModelManager::statusesChanged, this, &PracticeNotch::rebuild);
    connect(&ShortcutStore::shared(), &ShortcutStore::shortcutChanged, this,
            &PracticeNotch::rebuild);
    connect(&m_sources.settings, &AppSettings::selectedModelIdChanged, this,
            &PracticeNotch::rebuild);
    connect(&m_sources.permissions, &PermissionsManager::microphoneChanged, this,
            &PracticeNotch::rebuild);
    connect(&m_sources.permissions, &PermissionsManager::accessibilityChanged, this,
            &PracticeNotch::rebuild);
    rebuild();
}

QString PracticeNotch::idleStateText(const Sources& sources) {
    // The checks run in a fixed order, so the first missing piece wins: with the model still
    // downloading and the microphone denied, the word is "model loading".
    const ModelStatus model = sources.models.status(sources.settings.selectedModelId());
    if (model.is(ModelStatus::Case::downloading) || model.is(ModelStatus::Case::preparing)) {
        return StringTable::localized("model loading");
    }
    // Any status other than downloading, preparing or ready counts as no model.
    if (!model.is(ModelStatus::Case::ready)) {
        return StringTable::localized("no model yet");
    }
    // Only an explicit denial of the microphone blocks "ready", whereas accessibility must be
    // exactly granted.
    if (sources.permissions.microphone() == MicrophoneState::denied) {
        return StringTable::localized("microphone off");
    }
    if (sources.permissions.accessibility() != AccessibilityState::granted) {
        return StringTable::localized("can’t type");
    }
    return StringTable::localized("ready");
}

void PracticeNotch::rebuild() {
    const RecordingCoordinator::Phase& phase = m_sources.coordinator.phase();
    // Download progress and permission polls call often; the contents change more rarely.
    const QString shown = phase.kind == RecordingCoordinator::Phase::Kind::idle
                              ? idleStateText(m_sources) + u'|' + shortcutKeysText()
                              : QString::number(static_cast<int>(phase.kind)) +
                                    phase.start.toString(Qt::ISODateWithMs);
    // While recording or transcribing, the key is the phase kind's number followed by the start
    // time. A second recording with a new start therefore rebuilds although the kind repeats,
    // while level and clock updates do not. When idle, the key is the state word and the shortcut
    // text, for example "ready|Ctrl+Shift+Space".
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    QLayout* row = layout();
    // Each layout item is deleted here. Its widget is hidden at once but deleted only when control
    // returns to the event loop.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    switch (phase.kind) {
    case RecordingCoordinator::Phase::Kind::recording: {
        auto* elapsed = new QWidget(this);
        auto* group = new QHBoxLayout(elapsed);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(8);
        group->addWidget(new StatusDot(Palette::red(), true, 8, elapsed), 0, Qt::AlignVCenter);
        group->addWidget(new ElapsedText(phase.start, false, elapsed));
        // Screen readers hear the state, not a clock that changes every second.
        exposeAsText(*elapsed, StringTable::localized("recording"));
        row->addWidget(elapsed);
        row->addWidget(WindowNotch::spacer());
        auto* bars = new LevelBars(
            {LevelBars::standardWeights.begin(), LevelBars::standardWeights.end()}, this);
        // Seeded with the current level, then fed by levelChanged; the bars are the connection's
        // context, so it ends when the bars are deleted at the next rebuild.
        bars->setLevel(m_sources.notch.level());
        connect(&m_sources.notch, &NotchModel::levelChanged, bars,
                [bars, &notch = m_sources.notch] { bars->setLevel(notch.level()); });
        row->addWidget(bars);
        break;
    }
    case RecordingCoordinator::Phase::Kind::transcribing:
        // One text, centred like a notch with a single item.
        row->addWidget(WindowNotch::spacer());
        row->addWidget(secondaryText(StringTable::localized("transcribing")));
        row->addWidget(WindowNotch::spacer());
        break;
    case RecordingCoordinator::Phase::Kind::idle:
        // Keycaps first, then a spacer, then the state word, which the spacer pushes to the far
        // end.
        row->addWidget(new KeycapRow(shortcutKeycapLabels(), this));
        row->addWidget(WindowNotch::spacer());
        row->addWidget(secondaryText(idleStateText(m_sources)));
        break;
    }
    // Shown now, not when the layout gets round to it, so that they are there to read at once.
    for (int i = 0; i < row->count(); ++i) {
        // Every item added above came through addWidget, so widget() is not null here.
        row->itemAt(i)->widget()->show();
    }
}
