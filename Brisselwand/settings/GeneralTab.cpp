/*
 * Builds the General settings tab as two equal-width columns of sections: shortcut and language on
 * the left, history and system on the right. Most controls are tied to an AppSettings property
 * through SettingControls::bind, which pairs the property's getter, setter and change signal, so
 * the tab keeps no copy of those values. The history count row and its Clear button follow the
 * history store through updateHistoryRow. The open-at-login toggle reads its state back from
 * settings after every attempt. historySection must run before updateHistoryRow, because it
 * creates the row and the button that the update writes into.
 */
#include "settings/GeneralTab.h"

#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/SystemSettings.h"
#include "design/MonoToggle.h"
#include "design/TextButton.h"
#include "dictation/HotkeyManager.h"
#include "dictation/ShortcutRecorder.h"
#include "resources/StringTable.h"
#include "settings/SettingControls.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSection.h"
#include "shell/LanguageOptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int columnSpacing = 48;
constexpr int sectionSpacing = 32;
constexpr qreal textButtonHeight = 28;

// Stacks the given sections with fixed spacing. The closing stretch keeps them at the top when the
// other column is taller.
QVBoxLayout* column(const QList<QWidget*>& sections) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionSpacing);
    for (QWidget* section : sections) {
        layout->addWidget(section);
    }
    layout->addStretch(1);
    return layout;
}

} // namespace

GeneralTab::GeneralTab(AppSettings& settings, HistoryStore& history, QList<InputDevice> devices,
                       QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
    , history_(history)
    , devices_(std::move(devices)) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(columnSpacing);
    // Stretch factor 1 on both columns splits the spare width evenly between them.
    columns->addLayout(column({shortcutSection(), languageSection()}), 1);
    columns->addLayout(column({historySection(), systemSection()}), 1);
    connect(&history_, &HistoryStore::itemsChanged, this, &GeneralTab::updateHistoryRow);
    // This runs after both columns are built, so countRow_ and clearButton_ already exist.
    updateHistoryRow();
}

QWidget* GeneralTab::shortcutSection() {
    using SettingControls::bind;
    // Select options as value and label pairs, one per hold key, in the order allHoldKeys gives
    // them.
    std::vector<std::pair<HoldKey, QString>> holdKeys;
    for (const HoldKey key : allHoldKeys()) {
        holdKeys.emplace_back(key, holdKeyLabel(key));
    }
    const QString holdTitle = StringTable::localized("Hold to talk");
    const QString escTitle = StringTable::localized("Esc cancels");
    // The recorder keeps its ideal size and the title its line: the keycaps leave less than half
    // the tab beside the title, so this column takes the width the row needs from the other one.
    auto* recorder = new ShortcutRecorder(toggleRecording());
    recorder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* shortcutRow =
        new SettingsRow(StringTable::localized("Press – talk – press"), std::nullopt, {recorder});
    // Without wrapping, the title claims its full one-line width, which makes the column wider
    // rather than breaking the title.
    shortcutRow->titleLabel()->setWordWrap(false);
    return new SettingsSection(
        StringTable::localized("Shortcut"),
        {
            shortcutRow,
            new SettingsRow(holdTitle, std::nullopt,
                            {SettingControls::select<HoldKey>(holdKeys,
                                                              bind(settings_, &AppSettings::holdKey,
                                                                   &AppSettings::setHoldKey,
                                                                   &AppSettings::holdKeyChanged),
                                                              holdTitle)}),
            new SettingsRow(escTitle, StringTable::localized("Stops, nothing is typed"),
                            {SettingControls::boolSwitch(bind(settings_, &AppSettings::escCancels,
                                                              &AppSettings::setEscCancels,
                                                              &AppSettings::escCancelsChanged),
                                                         escTitle)}),
        },
        this);
}

QWidget* GeneralTab::languageSection() {
    using SettingControls::bind;
    // The interface row has no selector, only this button, which opens the system's localization
    // page.
    auto* change = new TextButton(StringTable::localized("Change…"), {false, textButtonHeight});
    connect(change, &QAbstractButton::clicked, this, &GeneralTab::openLanguageSettings);
    const QString speechTitle = StringTable::localized("Speech");
    const QString streamTitle = StringTable::localized("Type while I speak");
    return new SettingsSection(
        StringTable::localized("Language"),
        {
            new SettingsRow(
                speechTitle, std::nullopt,
                {SettingControls::select<QString>(
                    languageOptions(),
                    bind(settings_, &AppSettings::effectiveLanguageCode,
                         &AppSettings::setLanguageCode, &AppSettings::languageCodeChanged),
                    speechTitle)}),
            new SettingsRow(StringTable::localized("Interface"),
                            StringTable::localized("Follows macOS"), {change}),
            new SettingsRow(
                streamTitle, StringTable::localized("Beta · text appears in chunks"),
                {SettingControls::boolSwitch(bind(settings_, &AppSettings::streamTranscription,
                                                  &AppSettings::setStreamTranscription,
                                                  &AppSettings::streamTranscriptionChanged),
                                             streamTitle)}),
        },
        this);
}

QWidget* GeneralTab::historySection() {
    using SettingControls::bind;
    // Kept as members so that updateHistoryRow can retitle the row and enable or disable the
    // button as the history changes.
    clearButton_ = new TextButton(StringTable::localized("Clear"), {true, textButtonHeight});
    connect(clearButton_, &QAbstractButton::clicked, this, &GeneralTab::clearHistory);
    // The row's title starts empty; updateHistoryRow fills it in.
    countRow_ = new SettingsRow(QString(), std::nullopt, {clearButton_});
    const QString keepTitle = StringTable::localized("Keep history");
    return new SettingsSection(
        StringTable::localized("History"),
        {
            new SettingsRow(keepTitle, StringTable::localized("Last 100, only on this Mac"),
                            {SettingControls::boolSwitch(bind(settings_, &AppSettings::keepHistory,
                                                              &AppSettings::setKeepHistory,
                                                              &AppSettings::keepHistoryChanged),
                                                         keepTitle)}),
            countRow_,
        },
        this);
}

QWidget* GeneralTab::systemSection() {
    using SettingControls::bind;
    // An empty uid stands for the system default and is the first option. Each device passed to
    // the constructor follows, in its given order.
    std::vector<std::pair<QString, QString>> microphones{
        {QString(), StringTable::localized("System default")}};
    for (const InputDevice& device : devices_) {
        microphones.emplace_back(device.uid, device.name);
    }
    const QString microphoneTitle = StringTable::localized("Microphone");
    const QString loginTitle = StringTable::localized("Open at login");
    const QString soundsTitle = StringTable::localized("Start and stop sounds");

    // The login toggle is wired by hand rather than through bind. A click asks settings to change
    // launch-at-login, and the shown state is always read back from settings afterwards.
    auto* login = new MonoToggle;
    login->setAccessibleName(loginTitle);
    login->setChecked(isOpenAtLogin());
    connect(login, &QAbstractButton::clicked, this, &GeneralTab::setOpenAtLogin);
    // Every attempt moves the tick, so a change that failed springs back to the real state.
    connect(&settings_, &AppSettings::loginToggleTickChanged, login,
            [this, login] { login->setChecked(isOpenAtLogin()); });

    return new SettingsSection(
        StringTable::localized("System"),
        {
            new SettingsRow(
                microphoneTitle, std::nullopt,
                {SettingControls::select<QString>(microphones,
                                                  bind(settings_, &AppSettings::inputDeviceUID,
                                                       &AppSettings::setInputDeviceUID,
                                                       &AppSettings::inputDeviceUIDChanged),
                                                  microphoneTitle)}),
            new SettingsRow(loginTitle, std::nullopt, {login}),
            new SettingsRow(soundsTitle, std::nullopt,
                            {SettingControls::boolSwitch(bind(settings_, &AppSettings::playSounds,
                                                              &AppSettings::setPlaySounds,
                                                              &AppSettings::playSoundsChanged),
                                                         soundsTitle)}),
        },
        this);
}

void GeneralTab::updateHistoryRow() {
    // The count is narrowed to int for formatting and for the comparison below.
    const auto count = static_cast<int>(history_.items().size());
    // One key for every count; the string table gives English its singular.
    countRow_->titleLabel()->setText(
        StringTable::format("%@ dictations stored", count, {QString::number(count)}));
    clearButton_->setEnabled(count > 0);
}

void GeneralTab::openLanguageSettings() {
    openSettings(QString::fromLatin1(SettingsLink::localization));
}

void GeneralTab::clearHistory() {
    // If the store then emits itemsChanged, the count row and the button update through the
    // constructor's connection.
    history_.clear();
}

bool GeneralTab::isOpenAtLogin() const {
    // The toggle's checked state comes from settings, not from the click itself.
    return settings_.launchAtLogin();
}

void GeneralTab::setOpenAtLogin(bool open) {
    // Whether the change succeeds or fails, the loginToggleTickChanged connection in systemSection
    // sets the toggle back to the real state.
    settings_.setLaunchAtLogin(open);
}
