#pragma once

#include <QWidget>

class PopupView;
class StatusDot;
class StyledLabel;

// The popup's first line: the product name, and under it the live status with its coloured dot.
class PopupHeader : public QWidget {
    Q_OBJECT
public:
    explicit PopupHeader(PopupView& popup);

    // The status line as shown (upper-cased).
    QString statusLine() const;
    QColor dotColor() const;

private:
    void refresh();

    PopupView& popup_;
    StatusDot* dot_;
    StyledLabel* status_;
};
