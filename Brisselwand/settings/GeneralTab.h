#pragma once

#include "dictation/InputDevice.h"

#include <QList>
#include <QWidget>

class AppSettings;
class HistoryStore;
class ListRow;
class QAbstractButton;

// The everyday settings: the shortcut and the hold key, the spoken language, history, the
// microphone, opening at login and the sounds. Every control writes its setting the moment it
// changes; there is nothing to save.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    // `devices` is the microphone list as it was when the tab was made; it is not refreshed.
    GeneralTab(AppSettings& settings, HistoryStore& history, QList<InputDevice> devices,
               QWidget* parent = nullptr);

    // "Change…": the desktop's language settings.
    static void openLanguageSettings();
    // "Clear": forgets every stored dictation, without asking.
    void clearHistory();

    // The "Open at login" switch's two sides.
    bool isOpenAtLogin() const;
    void setOpenAtLogin(bool open);

private:
    QWidget* shortcutSection();
    QWidget* languageSection();
    QWidget* historySection();
    QWidget* systemSection();
    void updateHistoryRow();

    AppSettings& settings_;
    HistoryStore& history_;
    QList<InputDevice> devices_;
    ListRow* countRow_ = nullptr;
    QAbstractButton* clearButton_ = nullptr;
};
