/*
 * Assembles the tray popup from its sections and carries the few actions those sections call back
 * into. The constructor stacks nine section widgets in a padded column. It connects issue and
 * history changes to updateSections, which shows or hides the banner, the last-dictation card, the
 * history and the week figures. It also watches its top-level window through an event filter, so
 * that fitWindow can keep that window on screen as the content changes size. Sections receive the
 * view by reference and reach the services through services(). startStop, showSettingsWindow and
 * most issue fixes close the popup before handing work to the coordinator or the router.
 */
#include "popup/PopupView.h"

#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "core/SystemSettings.h"
#include "design/Grain.h"
#include "design/Hairline.h"
#include "dictation/RecordingCoordinator.h"
#include "overlay/OverlayClock.h"
#include "platform/Clipboard.h"
#include "popup/DictationSection.h"
#include "popup/HistorySection.h"
#include "popup/IssueBanner.h"
#include "popup/LastDictationCard.h"
#include "popup/PickerRows.h"
#include "popup/PopupFooter.h"
#include "popup/PopupHeader.h"
#include "popup/WeeklyStats.h"
#include "shell/AppRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowController.h"
#include "shell/SelfInstall.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int padding = 16;
constexpr int sectionSpacing = 16;
// paintEvent fills with this colour, since the constructor turns off the automatic background
// fill.
const QColor popupFill(15, 15, 17);

} // namespace

// Binds every reference to an application-wide instance. The two lambdas and quitApp are the
// popup's only ways to act outside these services.
PopupServices PopupServices::shared() {
    return {
        RecordingCoordinator::shared(),
        HistoryStore::shared(),
        AppSettings::shared(),
        ModelManager::shared(),
        AppRouter::shared(),
        OverlayClock::system(),
        [](const QString& address) { ::openSettings(address); },
        [] {
            // The popup is closed by then; a main window in front goes down too, so that the
            // window the user came from has the keyboard again.
            if (MainWindow* window = MainWindowController::shared().window();
                window && window->isActiveWindow()) {
                window->showMinimized();
            }
        },
        &quitApp,
    };
}

PopupView::PopupView(QWidget* parent) : PopupView(PopupServices::shared(), parent) {}

PopupView::PopupView(PopupServices services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services)) {
    // With the width fixed, only the height changes as sections appear and disappear.
    setFixedWidth(popupWidth);
    setAutoFillBackground(false);
    new Grain(this);
    // Watching the top-level window lets eventFilter react to its resizes and to its showing.
    // event() installs the filter again on every parent change, because window() then names a
    // different widget.
    window()->installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(sectionSpacing);

    banner_ = new IssueBanner(*this);
    lastCard_ = new LastDictationCard(*this);
    history_ = new HistorySection(*this);
    weekHairline_ = new Hairline;
    weekStats_ = new WeeklyStats(*this);
    // The order here is the top-to-bottom order on screen. The header, dictation section, pickers
    // and footer are always shown. The five sections kept in members are the ones updateSections
    // toggles.
    for (QWidget* section : {static_cast<QWidget*>(new PopupHeader(*this)), banner_,
                             static_cast<QWidget*>(new DictationSection(*this)), lastCard_,
                             history_, static_cast<QWidget*>(new PickerRows(*this)), weekHairline_,
                             weekStats_, static_cast<QWidget*>(new PopupFooter(*this))}) {
        column->addWidget(section);
    }

    HistoryStore& history = services_.history;
    connect(&services_.coordinator, &RecordingCoordinator::issueChanged, this,
            &PopupView::updateSections);
    connect(&history, &HistoryStore::itemsChanged, this, &PopupView::updateSections);
    connect(&history, &HistoryStore::lastChanged, this, &PopupView::updateSections);
    // Sets the initial visibility before the popup is first shown.
    updateSections();
}

PopupView::~PopupView() = default;

// The selected model id is read once, so that the model status and the id in the result refer to
// the same model.
PopupContent::StatusInputs PopupView::statusInputs() const {
    const QString selected = services_.settings.selectedModelId();
    return {services_.coordinator.issue(), services_.coordinator.phase().kind,
            services_.models.status(selected), services_.coordinator.loadState().kind, selected};
}

void PopupView::updateSections() {
    const HistoryStore& history = services_.history;
    banner_->setVisible(services_.coordinator.issue().has_value());
    lastCard_->setVisible(history.last().has_value());
    history_->setVisible(!history.items().isEmpty());
    // The hairline and the figures go together: with no words this week both hide, so no divider
    // is left above an empty row.
    const bool week = history.wordsThisWeek() >= 1;
    weekHairline_->setVisible(week);
    weekStats_->setVisible(week);
}

void PopupView::copy(const Dictation& dictation) {
    // Plain text only: whatever types the clipboard held before are gone.
    platform::Clipboard::shared().write(
        {{{QStringLiteral("text/plain"), dictation.text.toUtf8()}}});
    // Only a change of id emits, so copying the same dictation again does not notify listeners a
    // second time.
    if (copiedId_ != dictation.id) {
        copiedId_ = dictation.id;
        emit copiedIdChanged();
    }
    // Each copy clears its own mark, and only while the mark is still its own; a second copy of
    // the same dictation does not push the first one's reset back.
    copiedResets_.push_back(nullptr);
    const auto reset = std::prev(copiedResets_.end());
    *reset = services_.clock.schedule(copiedSeconds, [this, id = dictation.id, reset] {
        if (copiedId_ == id) {
            copiedId_.reset();
            emit copiedIdChanged();
        }
        // Removing the entry releases this reset's ScheduledWork handle, so the list holds only
        // resets that have not run yet.
        copiedResets_.erase(reset);
    });
}

void PopupView::closePopup() {
    // Closing only a visible window lets several actions call this in turn without closing
    // anything twice.
    if (QWidget* window = this->window(); window->isVisible()) {
        window->close();
    }
}

// Each issue selects its own fix, and both accessibility issues lead to the same onboarding step.
// For a denied microphone the popup stays open and only the system-settings page is opened.
void PopupView::handleIssue(AppIssue issue) {
    switch (issue) {
    case AppIssue::accessibilityMissing:
    case AppIssue::accessibilityStale:
        closePopup();
        services_.router.showOnboarding(OnboardingStep::accessibility);
        break;
    case AppIssue::microphoneDenied:
        services_.openSettings(QString::fromLatin1(SettingsLink::microphone));
        break;
    case AppIssue::noModel:
        closePopup();
        // Before onboarding is finished, a missing model leads back into onboarding at the model
        // step. After it is finished, it leads to the Models tab of the settings.
        if (services_.settings.onboardingCompleted()) {
            services_.router.showSettings(SettingsTab::models);
        } else {
            services_.router.showOnboarding(OnboardingStep::model);
        }
        break;
    }
}

void PopupView::startStop() {
    // The phase is read before toggle, which changes it. Only a start, where the phase was idle,
    // hides the application so the keyboard returns to the target; a stop leaves the windows as
    // they are.
    const bool wasIdle =
        services_.coordinator.phase().kind == RecordingCoordinator::Phase::Kind::idle;
    // The popup holds the keyboard while it is open: it goes before a recording starts, and
    // before one stops, so that the text is typed into the application it was meant for.
    closePopup();
    services_.coordinator.toggle();
    if (wasIdle) {
        services_.hideApplication();
    }
}

void PopupView::showSettingsWindow() {
    closePopup();
    services_.router.showSettings(SettingsTab::general);
}

void PopupView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), popupFill);
}

bool PopupView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        window()->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool PopupView::eventFilter(QObject* watched, QEvent* event) {
    // Only the top-level window's events matter here. Every event is still passed on to the base
    // class, so the filter never swallows one.
    if (watched == window()) {
        if (event->type() == QEvent::Resize) {
            // On a resize, the old size tells which edge the popup hangs from. On show there is no
            // earlier size, so the current size stands in.
            fitWindow(static_cast<QResizeEvent*>(event)->oldSize());
        } else if (event->type() == QEvent::Show) {
            fitWindow(window()->size());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopupView::fitWindow(QSize before) {
    QWidget* window = this->window();
    const QScreen* screen = window->screen();
    // A hidden window, or one with no screen, has nothing to fit.
    if (!window->isVisible() || !screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // An invalid earlier size falls back to the current size.
    const QRect was(window->pos(), before.isValid() ? before : window->size());
    QRect frame(window->pos(), window->size());
    // A popup that opened upward from a panel at the bottom keeps its bottom edge as it grows or
    // shrinks; one that dropped down keeps its top edge.
    if (was.center().y() > available.center().y()) {
        frame.moveBottom(was.bottom());
    }
    // The clamps keep the whole frame inside the available area. The +1 accounts for QRect's right
    // and bottom edges being inclusive.
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    if (frame.topLeft() != window->pos()) {
        window->move(frame.topLeft());
    }
}
