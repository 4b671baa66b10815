/*
 * Builds the shortcut step's scaffolded page once, in the constructor. The notch holds the toggle
 * shortcut's keycaps and the hold key's symbol. Three list rows hold the shortcut recorder, the
 * hold key and the speech language, followed by a Continue button. The select fields read and
 * write AppSettings through closures, and the settings' change signals refresh their selection and
 * the notch's hold text. The recorder's callback rebuilds the keycap row, and back and continue
 * reach the step navigation through queued calls.
 */
#include "onboarding/ShortcutStep.h"

#include "core/AppSettings.h"
#include "design/Hairline.h"
#include "design/KeycapRow.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SelectField.h"
#include "design/SelectFieldList.h"
#include "dictation/HotkeyManager.h"
#include "dictation/ShortcutRecorder.h"
#include "onboarding/ShortcutKeys.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepText.h"
#include "resources/StringTable.h"
#include "shell/LanguageOptions.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int rowMinHeight = 72;
constexpr qreal selectMinWidth = 184;
constexpr qreal selectMaxWidth = 220;

} // namespace

ShortcutStep::ShortcutStep(StepNavigation& navigation, AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_settings(settings)
    , m_keycaps(shortcutKeycapLabels()) {
    StepScaffoldSlots content;
    content.eyebrow = StringTable::localized("Shortcut");
    content.title1 = StringTable::localized("Your shortcut.");
    content.title2 = StringTable::localized("Two ways, both on.");
    content.bodyText = StringTable::localized(
        "Use whichever feels natural. Keys can be changed any time in Settings.");
    // Queued, so previousStep runs from the event loop after the back handler has returned, not
    // inside it.
    content.onBack = [this] {
        QMetaObject::invokeMethod(
            this, [this] { m_navigation.previousStep(); }, Qt::QueuedConnection);
    };

    // The notch: the shortcut's keycaps, a gap, and the hold key when there is one.
    m_keycapSlot = new QWidget;
    auto* keycapLayout = new QHBoxLayout(m_keycapSlot);
    keycapLayout->setContentsMargins(0, 0, 0, 0);
    // Starts empty; showHoldKey fills it and hides it when the hold key has no symbol.
    m_holdText = stateWord(QString(), Palette::textSecondary());
    content.notch = {m_keycapSlot, WindowNotch::spacer(), m_holdText};

    // The rows: the recorder, the hold key, the language.
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The callback ignores the shortcut it is handed and reads the keycaps afresh from the
    // shortcut facility.
    auto* recorder = new ShortcutRecorder(
        toggleRecording(), [this](const std::optional<Shortcut>&) { refreshKeycaps(); }, rows);
    column->addWidget(new ListRow(std::nullopt, StringTable::localized("Press – talk – press"),
                                  StringTable::localized("For long thoughts, hands stay free"),
                                  rowMinHeight, {recorder}, rows));

    std::vector<SelectField<HoldKey>::Option> holdOptions;
    // One option per entry of allHoldKeys, in that order, each labelled by holdKeyLabel.
    for (const HoldKey key : allHoldKeys()) {
        holdOptions.emplace_back(key, holdKeyLabel(key));
    }
    // The getter and setter go straight to the settings, so a choice is stored the moment it is
    // made.
    auto* holdSelect = new SelectField<HoldKey>(
        std::move(holdOptions), [this] { return m_settings.holdKey(); },
        [this](const HoldKey& key) { m_settings.setHoldKey(key); }, selectMinWidth, selectMaxWidth,
        ButtonSize::medium);
    holdSelect->setAccessibleName(StringTable::localized("Hold to talk"));
    column->addWidget(new ListRow(std::nullopt, StringTable::localized("Hold to talk"),
                                  StringTable::localized("For a quick phrase, release to type"),
                                  rowMinHeight, {holdSelect}, rows));

    // Shows the effective language code but stores the choice through setLanguageCode.
    auto* languageSelect = new SelectField<QString>(
        languageOptions(), [this] { return m_settings.effectiveLanguageCode(); },
        [this](const QString& code) { m_settings.setLanguageCode(code); }, selectMinWidth,
        selectMaxWidth, ButtonSize::medium);
    languageSelect->setAccessibleName(StringTable::localized("Speech language"));
    column->addWidget(new ListRow(std::nullopt, StringTable::localized("Speech language"),
                                  StringTable::localized("Taken from your first words"),
                                  rowMinHeight, {languageSelect}, rows));
    column->addWidget(new Hairline(rows));
    column->addStretch();
    content.right = rows;

    auto* next = makeMainButton(StringTable::localized("Continue"));
    // Queued like back, so the move runs after the click handler has returned.
    connect(
        next, &QAbstractButton::clicked, this, [this] { m_navigation.nextStep(); },
        Qt::QueuedConnection);
    content.trailing = {next};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new StepScaffold(std::move(content), this);
    layout->addWidget(m_page);

    // Both reactions follow a change made anywhere, including this select's own setter.
    connect(&m_settings, &AppSettings::holdKeyChanged, this, [this, holdSelect] {
        showHoldKey();
        holdSelect->showSelection();
    });
    connect(&m_settings, &AppSettings::languageCodeChanged, languageSelect,
            &SelectFieldBase::showSelection);
    // The first keycap row; refreshKeycaps replaces it whenever the recorder reports a change.
    m_keycapRow = new KeycapRow(m_keycaps, m_keycapSlot);
    keycapLayout->addWidget(m_keycapRow);
    showHoldKey();
}

ShortcutStep::ShortcutStep(StepNavigation& navigation, QWidget* parent)
    : ShortcutStep(navigation, AppSettings::shared(), parent) {}

QString ShortcutStep::holdKeySymbol(HoldKey key) {
    // Off gives an empty text, which showHoldKey uses to hide the notch label.
    switch (key) {
    case HoldKey::rightOption:
        return StringTable::localized("⌥");
    case HoldKey::rightCommand:
        return StringTable::localized("⌘");
    case HoldKey::function:
        return StringTable::localized("fn");
    case HoldKey::off:
        break;
    }
    return {};
}

// m_keycaps is replaced first, so keycaps() already reports the new labels (an empty list when the
// shortcut was cleared), and the new row is built from them.
void ShortcutStep::refreshKeycaps() {
    m_keycaps = shortcutKeycapLabels();
    // The old row goes once the recorder's signal has returned.
    if (m_keycapRow) {
        m_keycapRow->hide();
        m_keycapRow->deleteLater();
    }
    // Shown explicitly, because a widget added to a parent that is already visible stays hidden
    // until shown.
    m_keycapRow = new KeycapRow(m_keycaps, m_keycapSlot);
    m_keycapSlot->layout()->addWidget(m_keycapRow);
    m_keycapRow->show();
}

void ShortcutStep::showHoldKey() {
    const QString symbol = holdKeySymbol(m_settings.holdKey());
    // The text is set whatever the symbol is; visibility alone decides whether it appears.
    m_holdText->setText(StringTable::format("or hold %@", {symbol}));
    m_holdText->setVisible(!symbol.isEmpty());
}
