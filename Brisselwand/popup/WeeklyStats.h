#pragma once

#include <QWidget>

class PopupView;
class StyledLabel;

// This week's figures: the words dictated and, from one minute on, the typing time they saved.
class WeeklyStats : public QWidget {
    Q_OBJECT
public:
    explicit WeeklyStats(PopupView& popup);

    QString text() const;

private:
    void refresh();

    PopupView& popup_;
    StyledLabel* stats_;
};
