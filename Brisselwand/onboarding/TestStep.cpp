/*
 * Builds the practice step: a StepScaffold holding the title, a body paragraph and a practice
 * notch, plus a right-hand panel with a caption, the practice field, a status slot and a menu-bar
 * row, followed by the help and Done buttons. The constructor records the coordinator's dictation
 * tick. showStatusLine later compares the current tick with that value to decide whether a
 * dictation has arrived; otherwise it reports model download progress or model preparation.
 * Changes to the hold key or the shortcut rewrite the body paragraph. Changes to the coordinator,
 * the model statuses or the selected model rebuild the status line, but its widget is only
 * replaced when the composed text differs.
 */
#include "onboarding/TestStep.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/Percent.h"
#include "core/PermissionsManager.h"
#include "design/AccessibleText.h"
#include "design/BodyText.h"
#include "design/CapsuleGlyph.h"
#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/TextButton.h"
#include "dictation/RecordingCoordinator.h"
#include "dictation/ShortcutStore.h"
#include "onboarding/HelpChecklist.h"
#include "onboarding/PracticeField.h"
#include "onboarding/PracticeNotch.h"
#include "onboarding/ShortcutKeys.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepText.h"
#include "overlay/NotchController.h"
#include "overlay/SymbolView.h"
#include "resources/StringTable.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowController.h"
#include "shell/StepScaffold.h"
#include "shell/WaitingLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr qreal captionSize = 11;
constexpr qreal captionLetterSpacing = 0.9;
constexpr int captionBottomPadding = 8;
constexpr int arrivedTopPadding = 12;
constexpr int trayRowTopPadding = 16;
constexpr int rowMinHeight = 64;

// Builds a left-aligned row with a green checkmark and "Arrived in … s". The latency is printed
// with one decimal, so 0.847 reads "0.8".
QWidget* arrivedLine(double latency) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, arrivedTopPadding, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("checkmark"), 12, Palette::green(), 12,
                                  Geist::Face::semiBold, line));
    row->addWidget(
        styledText(StringTable::format("Arrived in %@ s", {QString::asprintf("%.1f", latency)}),
                   Geist::font(Geist::Face::regular, 13), Palette::textSecondary()));
    row->addStretch();
    return line;
}

} // namespace

TestStep::TestStep(StepNavigation& navigation, Sources sources, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_sources(sources)
    , m_startTick(sources.coordinator.dictationTick()) {
    StepScaffoldSlots content;
    content.eyebrow = StringTable::localized("Try it");
    content.title1 = StringTable::localized("Say something.");
    content.title2 = StringTable::localized("Watch the notch.");
    content.bodyText = bodyText();
    // previousStep is queued so that it runs after the back handler has returned, not inside it.
    content.onBack = [this] {
        QMetaObject::invokeMethod(
            this, [this] { m_navigation.previousStep(); }, Qt::QueuedConnection);
    };
    content.notch = {new PracticeNotch({m_sources.coordinator, m_sources.notch, m_sources.models,
                                        m_sources.settings, m_sources.permissions})};

    // The practice panel: caption, field, status line, and where the application lives.
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* caption =
        styledText(StringTable::localized("Practice field").toUpper(),
                   Geist::font(Geist::Face::monoRegular, captionSize, captionLetterSpacing),
                   Palette::textSecondary());
    caption->setContentsMargins(0, 0, 0, captionBottomPadding);
    column->addWidget(caption);
    // The field gets a callback rather than a value, so it reads the current hold key each time it
    // asks. The callback answers true only for HoldKey::function.
    m_field = new PracticeField(
        [&settings = m_sources.settings] { return settings.holdKey() == HoldKey::function; },
        panel);
    column->addWidget(m_field);
    // This container holds at most one status line. showStatusLine empties and refills its layout.
    m_statusSlot = new QWidget(panel);
    auto* status = new QVBoxLayout(m_statusSlot);
    status->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_statusSlot);
    auto* tray = new QWidget(panel);
    auto* trayColumn = new QVBoxLayout(tray);
    trayColumn->setContentsMargins(0, trayRowTopPadding, 0, 0);
    trayColumn->setSpacing(0);
    trayColumn->addWidget(
        new ListRow(std::nullopt, StringTable::localized("It lives in the menu bar"),
                    StringTable::localized("Click the icon for history, model and settings"),
                    rowMinHeight, {new CapsuleGlyph(Palette::text())}, tray));
    trayColumn->addWidget(new Hairline(tray));
    column->addWidget(tray);
    column->addStretch();
    content.right = panel;

    auto* help = new TextButton(StringTable::localized("Nothing appeared?"), {false, 36});
    // A click leaves the keyboard in the practice field, where the dictation is pasted.
    help->setFocusPolicy(Qt::TabFocus);
    connect(help, &QAbstractButton::clicked, this, &TestStep::toggleHelp);
    auto* done = makeMainButton(StringTable::localized("Done"));
    // Queued, so the flag is written and the window closed after the click's signal has finished
    // delivering.
    connect(done, &QAbstractButton::clicked, this, &TestStep::finishOnboarding,
            Qt::QueuedConnection);
    content.trailing = {help, done};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new StepScaffold(std::move(content), this);
    layout->addWidget(m_page);
    m_help =
        new HelpChecklist({m_sources.permissions, m_sources.models, m_sources.settings}, *help);

    // Rewrites both the visible text and the accessible text of the first BodyText in the left
    // column. If no BodyText is found, nothing changes.
    const auto refreshBody = [this] {
        if (auto* body = m_page->leftColumn()->findChild<BodyText*>()) {
            body->setText(bodyText());
            exposeAsText(*body, body->text());
        }
    };
    connect(&m_sources.settings, &AppSettings::holdKeyChanged, this, refreshBody);
    connect(&ShortcutStore::shared(), &ShortcutStore::shortcutChanged, this, refreshBody);
    // Both signals feed the same handler, because an arrival needs the tick to have passed the
    // start and a latency to be present, and either value may change last.
    for (const auto signal :
         {&RecordingCoordinator::dictationTickChanged, &RecordingCoordinator::lastLatencyChanged}) {
        connect(&m_sources.coordinator, signal, this, &TestStep::showStatusLine);
    }
    connect(&m_sources.models, &ModelManager::statusesChanged, this, &TestStep::showStatusLine);
    connect(&m_sources.settings, &AppSettings::selectedModelIdChanged, this,
            &TestStep::showStatusLine);
    // The first call shows the model state at entry, for example a download that is still in
    // progress.
    showStatusLine();
}

TestStep::TestStep(StepNavigation& navigation, QWidget* parent)
    : TestStep(navigation,
               {RecordingCoordinator::shared(), ModelManager::shared(), AppSettings::shared(),
                PermissionsManager::shared(), NotchController::shared().model()},
               parent) {}

// With the hold key off, only the shortcut sentence is used; any other hold key adds its label in
// a second sentence.
QString TestStep::bodyText() const {
    const HoldKey holdKey = m_sources.settings.holdKey();
    if (holdKey == HoldKey::off) {
        return StringTable::format("Click the field, press %@, speak and press again.",
                                   {shortcutKeysText()});
    }
    return StringTable::format(
        "Click the field, press %@, speak and press again. Or hold %@ while you talk.",
        {shortcutKeysText(), holdKeyLabel(holdKey)});
}

bool TestStep::isHelpShown() const {
    // m_help is a QPointer, so this is false before the checklist is built and after it has been
    // deleted.
    return m_help && m_help->isVisible();
}

void TestStep::toggleHelp() {
    if (m_help->isVisible()) {
        m_help->hide();
    } else {
        m_help->popUp();
    }
}

// The flag is set even when no main window exists to close.
void TestStep::finishOnboarding() {
    m_sources.settings.setOnboardingCompleted(true);
    if (MainWindow* window = MainWindowController::shared().window()) {
        window->close();
    }
}

void TestStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is set on every show, so the pasted dictation lands in the practice field.
    m_field->setFocus(Qt::OtherFocusReason);
}

// Chooses the status in order of precedence: arrival first, then download progress, then
// preparation, and otherwise nothing.
void TestStep::showStatusLine() {
    const RecordingCoordinator& coordinator = m_sources.coordinator;
    const ModelStatus model = m_sources.models.status(m_sources.settings.selectedModelId());
    QString text;
    bool arrived = false;
    // For example, with a start tick of 3, a current tick of 4 and a latency of 1.2, the status is
    // an arrival.
    if (coordinator.dictationTick() > m_startTick && coordinator.lastLatency()) {
        arrived = true;
        text = QString::number(*coordinator.lastLatency());
    } else if (const std::optional<DownloadProgress> progress = model.progress()) {
        text = StringTable::format("The model is still downloading — %@",
                                   {QString::number(wholePercent(progress->fraction)) + u'%'});
    } else if (model.is(ModelStatus::Case::preparing)) {
        text = StringTable::localized("Setting the model up for this Mac…");
    }
    // The "arrived " prefix keeps an arrival key distinct from any other status text; a latency of
    // 1.2 gives "arrived 1.2".
    const QString shown = (arrived ? QStringLiteral("arrived ") : QString()) + text;
    // An unchanged key leaves the existing widget in place instead of rebuilding it.
    if (shown == m_shownStatus) {
        return;
    }
    m_shownStatus = shown;
    QLayout* slot = m_statusSlot->layout();
    // Each old line is hidden at once, and its deletion is deferred to the event loop. Deleting
    // the item frees only the layout item, not the widget.
    while (QLayoutItem* item = slot->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    if (arrived) {
        slot->addWidget(arrivedLine(*coordinator.lastLatency()));
    } else if (!text.isEmpty()) {
        slot->addWidget(new WaitingLine(text, Palette::textSecondary()));
    }
    // The slot stays empty when there is neither an arrival nor any text.
    if (QLayoutItem* line = slot->itemAt(0)) {
        line->widget()->show();
    }
}
