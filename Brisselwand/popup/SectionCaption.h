#pragma once

#include <QWidget>

class StyledLabel;

// The caption line above a popup section: a title at the leading end and a short text at the
// trailing end (a time, a count), both upper-cased and shown verbatim, in small spaced-out
// monospaced type.
class SectionCaption : public QWidget {
    Q_OBJECT
public:
    SectionCaption(const QString& title, const QString& trailing, QWidget* parent = nullptr);

    void setTrailing(const QString& trailing);

private:
    StyledLabel* trailing_;
};
