#pragma once

#include "shell/AppRouter.h"

#include <QPointer>
#include <QWidget>

class PermissionsManager;
class QLabel;
class QVBoxLayout;

// The settings screen: a sidebar with the four tabs, a dot on Permissions while a permission is
// missing, and "Run setup again"; beside it the selected tab's header and the tab itself. Only
// the selected tab exists: it is built afresh, with fresh view state, whenever the tab changes.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    SettingsView(AppRouter& router, PermissionsManager& permissions, QWidget* parent = nullptr);

    // The selected tab's view.
    QWidget* tabContent() const { return content_; }

    // Back to the onboarding's first step; nothing is reset.
    void runSetupAgain();

private:
    void showTab(SettingsTab tab);

    AppRouter& router_;
    QLabel* title_;
    QLabel* subtitle_;
    QVBoxLayout* column_;
    int tabIndex_ = 0; // where the tab goes in the column, between the header and the stretch
    QPointer<QWidget> content_;
};
