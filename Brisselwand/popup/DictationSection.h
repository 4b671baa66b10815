#pragma once

#include <QWidget>

class PopupView;
class PrimaryButton;
class StyledLabel;

// The large button that starts or stops a dictation, with the shortcut's key caps inside it,
// and under it the hint for the hold-to-talk key while one is set.
class DictationSection : public QWidget {
    Q_OBJECT
public:
    explicit DictationSection(PopupView& popup);

    PrimaryButton* button() const { return button_; }
    StyledLabel* holdHint() const { return holdHint_; }

private:
    void refreshButton();
    void refreshKeycaps();
    void refreshHoldHint();

    PopupView& popup_;
    PrimaryButton* button_;
    StyledLabel* holdHint_;
};
