#pragma once

#include "core/HoldKey.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class StepNavigation;
class AppSettings;
class KeycapRow;
class QLabel;
class StepScaffold;

// The onboarding's shortcut step: the two ways to dictate (the toggle shortcut, recorded here,
// and the hold-to-talk key, chosen here) and the speech language. Every change is stored at once
// by the control that makes it; the step stores nothing of its own and asks nothing back.
class ShortcutStep : public QWidget {
    Q_OBJECT
public:
    ShortcutStep(StepNavigation& navigation, AppSettings& settings, QWidget* parent = nullptr);
    explicit ShortcutStep(StepNavigation& navigation, QWidget* parent = nullptr);

    const QStringList& keycaps() const { return m_keycaps; }
    StepScaffold* page() const { return m_page; }

    // The recorder's change callback: reads the shortcut's keycaps afresh.
    void refreshKeycaps();

    // The symbol the notch shows for the hold key ("⌥", "⌘", "fn"); empty for none.
    static QString holdKeySymbol(HoldKey key);

private:
    void showHoldKey();

    StepNavigation& m_navigation;
    AppSettings& m_settings;
    QStringList m_keycaps;
    StepScaffold* m_page = nullptr;
    QWidget* m_keycapSlot = nullptr;
    QPointer<KeycapRow> m_keycapRow;
    QLabel* m_holdText = nullptr;
};
