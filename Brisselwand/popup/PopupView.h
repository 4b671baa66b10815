#pragma once

#include "core/Dictation.h"
#include "dictation/AppIssue.h"
#include "popup/PopupContent.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class AppRouter;
class AppSettings;
class HistoryStore;
class ModelManager;
class OverlayClock;
class RecordingCoordinator;
class ScheduledWork;

// What the popup works with: the shared services, and the few ways it reaches outside the
// application. Tests substitute their own.
struct PopupServices {
    RecordingCoordinator& coordinator;
    HistoryStore& history;
    AppSettings& settings;
    ModelManager& models;
    AppRouter& router;
    // The "Copied" reset's timing and today's date of the history rows.
    OverlayClock& clock;
    // Opens a system-settings page by its link.
    std::function<void(const QString& address)> openSettings;
    // Gives the keyboard back to the application the user came from.
    std::function<void()> hideApplication;
    std::function<void()> quit;

    // The application's shared instances.
    static PopupServices shared();
};

// The tray popup: the product name and a live status, the current issue with its fix, the
// dictation button with the shortcut, the last dictation with Copy, the history, the model and
// language pickers, this week's figures and the footer. It draws what the services hold and
// changes almost nothing itself: it starts and stops dictation through the coordinator, routes
// through the router, writes the clipboard and two settings, and keeps which dictation was just
// copied. It lives for the whole process; its window comes and goes.
class PopupView : public QWidget {
    Q_OBJECT

public:
    static constexpr int popupWidth = 360;
    // How long a copied dictation reads "Copied".
    static constexpr double copiedSeconds = 1.2;

    explicit PopupView(QWidget* parent = nullptr);
    explicit PopupView(PopupServices services, QWidget* parent = nullptr);
    ~PopupView() override;

    const PopupServices& services() const { return services_; }

    // The status line's inputs as the services hold them now.
    PopupContent::StatusInputs statusInputs() const;

    // The dictation whose text a Copy put on the clipboard less than copiedSeconds ago.
    const std::optional<QUuid>& copiedId() const { return copiedId_; }

    // Puts the dictation's text on the clipboard as plain text only, and marks it copied until
    // copiedSeconds after this copy, unless another copy moves the mark on meanwhile.
    void copy(const Dictation& dictation);
    // The issue banner's button: the fix for that issue.
    void handleIssue(AppIssue issue);
    // The dictation button: starts or stops a recording, closing the popup first so that the
    // keyboard is free for the application the text goes to.
    void startStop();
    // "Settings…": closes the popup and shows the settings on the General tab.
    void showSettingsWindow();
    // Closes the window the popup is shown in, when it is shown.
    void closePopup();

signals:
    void copiedIdChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateSections();
    // Keeps the popup's window inside the screen's free area as its size changes from `before`.
    void fitWindow(QSize before);

    PopupServices services_;
    std::optional<QUuid> copiedId_;
    // One reset per copy; each cancels with the popup.
    std::list<std::unique_ptr<ScheduledWork>> copiedResets_;

    QWidget* banner_ = nullptr;
    QWidget* lastCard_ = nullptr;
    QWidget* history_ = nullptr;
    QWidget* weekHairline_ = nullptr;
    QWidget* weekStats_ = nullptr;
};
