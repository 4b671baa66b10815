#pragma once

#include "core/Dictation.h"

#include <QAbstractButton>

class ClampedText;
class PopupView;
class StyledLabel;

// One earlier dictation in the popup's history: its text on one line and its time, or "Copied"
// for a moment after a click on it copied the text. The whole row answers clicks.
class HistoryRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;

    HistoryRow(PopupView& popup, Dictation dictation, QWidget* parent = nullptr);

    const Dictation& dictation() const { return dictation_; }
    // The text at the trailing end as shown.
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTime();

    PopupView& popup_;
    Dictation dictation_;
    StyledLabel* time_;
};
