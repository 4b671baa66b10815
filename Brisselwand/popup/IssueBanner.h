#pragma once

#include "dictation/AppIssue.h"

#include <QWidget>
#include <optional>

class ClampedText;
class PopupView;
class PrimaryButton;
class StyledLabel;

// The current problem with its fix: a title beside an amber dot, a body that wraps, and a button
// that runs the fix. The popup shows it only while there is an issue.
class IssueBanner : public QWidget {
    Q_OBJECT
public:
    explicit IssueBanner(PopupView& popup);

    PrimaryButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    PopupView& popup_;
    std::optional<AppIssue> issue_;
    StyledLabel* title_;
    ClampedText* body_;
    PrimaryButton* button_;
};
